#pragma once
// Check evasions, quiet checking moves and the legal move list of the side to move.
#include "board/attack.h"
#include "board/board.h"
#include "board/move.h"

#include <cstddef>
#include <cstdint>

// Empties the list, then appends the answers to the check the record describes. In legal mode
// every appended move is legal; with stop_at_first nothing is appended and the result says
// whether an evasion exists. The board is only borrowed: an en-passant answer in legal mode is
// tried by making and unmaking it.
bool movegen_add_evasions(move_list *list, board *b, const check_record *checks, bool legal_mode,
                          bool stop_at_first);
void movegen_legal_evasions(move_list *list, board *b, const check_record *checks);
void movegen_pseudo_evasions(move_list *list, board *b, const check_record *checks);
bool movegen_any_legal_evasion(board *b, const check_record *checks);

// Quiet moves that give check (no capture, promotion or castling), then checking castles.
void movegen_add_quiet_checks(move_list *list, const board *b);
void movegen_add_castle_checks(move_list *list, board *b);
void movegen_quiet_checks(move_list *list, board *b);

// Every legal move of the side to move, in generation order.
void movegen_legal_moves(move_list *list, board *b);

// The leaves of the legal move tree of the given depth (1 or more); the last ply is counted by
// the size of the legal move list.
uint64_t movegen_perft(board *b, int32_t depth);

// The legal move whose text is exactly the first length characters of text, or MOVE_NONE.
// Matching the engine's own text of every legal move accepts only sound codes, whatever the
// text holds.
move_code movegen_legal_move_named(board *b, const char *text, size_t length);
