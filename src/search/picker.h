#pragma once
// Staged move pickers: a node's moves handed out one at a time, each stage generated only when
// the one before is used up. Every move handed out is legal in the node's position.
#include "board/attack.h"
#include "board/board.h"
#include "board/move.h"

#include <cstdint>

enum : int32_t {
    STAGE_EVASIONS = 1,
    STAGE_HASH = 2,
    STAGE_GOOD_CAPTURES = 3,
    STAGE_BAD_CAPTURES = 4,
    STAGE_KILLERS = 5,
    STAGE_QUIETS = 6,
    STAGE_QS_EVASIONS = 7,
    STAGE_QS_CAPTURES = 8,
    STAGE_QS_CHECKS = 9,
    STAGE_END = 10,
};

// The five stage sequences, fixed at compile time; every thread only reads them.
constexpr int32_t picker_stages[15] = {
    STAGE_EVASIONS,    STAGE_END, // in check
    STAGE_HASH,        STAGE_GOOD_CAPTURES, STAGE_KILLERS, STAGE_QUIETS, STAGE_BAD_CAPTURES,
    STAGE_END,                                         // main
    STAGE_QS_EVASIONS, STAGE_END,                      // qs in check
    STAGE_QS_CAPTURES, STAGE_QS_CHECKS,     STAGE_END, // qs + checks
    STAGE_QS_CAPTURES, STAGE_END,                      // qs captures
};
constexpr int32_t stages_in_check = 0;
constexpr int32_t stages_main = 2;
constexpr int32_t stages_qs_in_check = 8;
constexpr int32_t stages_qs_checks = 10;
constexpr int32_t stages_qs_captures = 13;

struct move_picker {
    move_code hash_move;
    move_code killer_first;
    move_code killer_second;
    int32_t stage_pos;
    int32_t stage;
    int32_t list_pos;
    int32_t history_ratio; // of the move last handed out: 16384, or a quiet move's ratio
    board *position;
    const check_record *checks;
    move_list moves;
    move_list deferred;
};

// The main picker of a tree-search node. In check, moves holds the legal evasions once this
// returns (their count tells a single reply).
void order_picker_start(move_picker *picker, board *b, const check_record *checks, int32_t height,
                        move_code hash_move, int32_t thread);
// The next move, or MOVE_NONE when the moves are used up; not to be called again after that.
// The thread is the one that started the picker: its history row gives the quiet moves' ratios.
move_code order_picker_next(move_picker *picker, int32_t thread);
// The quiescence picker reads no killers and no history, so it needs no thread.
void order_qpicker_start(move_picker *picker, board *b, const check_record *checks,
                         bool with_checks);
move_code order_qpicker_next(move_picker *picker);
