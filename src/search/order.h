#pragma once
// Move ordering: the value of one move, and the per-thread killers and history counters that
// the tree search teaches during one search.
#include "board/board.h"
#include "board/move.h"
#include "platform/build.h"
#include "search/records.h"

#include <cstdint>

constexpr int32_t HISTORY_SIZE = 12 * 64;      // kind_index x 64 + destination
constexpr int32_t HISTORY_LIMIT = 16384;       // counters are halved on reaching it
constexpr int32_t HISTORY_RATIO_SCALE = 16384; // the ratio of a move that always failed high
constexpr int32_t ORDER_HASH_MOVE = 32766;     // the table move's value
constexpr int32_t ORDER_GOOD_TACTICAL = 4000;
constexpr int32_t ORDER_BAD_TACTICAL = -28000;
constexpr int32_t ORDER_EN_PASSANT = 4005;
constexpr int32_t ORDER_KILLER_FIRST = 4;
constexpr int32_t ORDER_KILLER_SECOND = 2;
constexpr int32_t ORDER_QUIET_BASE = -24000; // a quiet move's value is its history plus this

// One row per search thread; a thread touches only its own.
extern move_code killer_moves[thread_cap][HEIGHT_LIMIT][2];
extern uint16_t history_score[thread_cap][HISTORY_SIZE];
extern uint16_t history_hits[thread_cap][HISTORY_SIZE];
extern uint16_t history_tries[thread_cap][HISTORY_SIZE];

constexpr int32_t ORDINAL_KING = 5;
constexpr int32_t VICTIM_WEIGHT = 6;            // any victim outranks every cheaper attacker
constexpr int32_t EN_PASSANT_CAPTURE_VALUE = 5; // pawn takes pawn

// The per-move questions below run for every move a picker scores or hands out: inline.

// Neither a promotion nor en passant, and onto an empty square (castling is quiet).
inline bool order_move_is_quiet(move_code move, const board *b) {
    return !move_tactical(move, b);
}
// kind_index of the man on the origin x 64 + the destination's 64-index.
inline int32_t order_history_index(move_code move, const board *b) {
    return piece_kind_index[b->cell[move_from(move)]] * 64 + (move & 63);
}
// The capture value the pickers sort by: 6 x victim - attacker + 5, en passant 5, a quiet
// promotion the promoted man's ordinal - 5.
inline int32_t order_capture_value(move_code move, const board *b) {
    if (move_kind(move) == MOVE_KIND_EN_PASSANT) {
        return EN_PASSANT_CAPTURE_VALUE;
    }
    const piece_code victim = b->cell[move_to(move)];
    if (victim != PIECE_EMPTY) {
        return VICTIM_WEIGHT * piece_ordinal[victim] - piece_ordinal[b->cell[move_from(move)]] +
               ORDINAL_KING;
    }
    return piece_ordinal[move_promotion_piece(move)] - ORDINAL_KING;
}
// For a tactical move: an under-promotion, or a queen promotion onto an empty square or a
// capture by a man worth more than its victim that loses by static exchange. Such moves are
// ordered last, deferred by the main picker and dropped by the quiescence picker.
bool order_tactical_is_bad(move_code move, const board *b);

int32_t order_move_score(move_code move, const board *b, int32_t height, move_code hash_move,
                         int32_t thread);
void order_score_list(move_list *list, const board *b, int32_t height, move_code hash_move,
                      int32_t thread);
// Killers and history scores to 0, hits and tries to 1.
void order_thread_reset(int32_t thread);
void order_reward_quiet_move(move_code move, const board *b, int32_t depth, int32_t height,
                             int32_t thread);
void history_count_hit(move_code move, const board *b, int32_t thread);
void history_count_miss(move_code move, const board *b, int32_t thread);
void history_reset_move(move_code move, const board *b, int32_t thread);
// history_hits x 16384 / history_tries of the move's index.
inline int32_t history_ratio_of(move_code move, const board *b, int32_t thread) {
    const int32_t index = order_history_index(move, b);
    return history_hits[thread][index] * HISTORY_RATIO_SCALE / history_tries[thread][index];
}
