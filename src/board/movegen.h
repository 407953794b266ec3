#pragma once
// Pseudo-legal move generation for the side to move. The order in which moves are appended is
// part of each generator's contract: the pickers sort stably, so ties keep generation order.
#include "board/board.h"
#include "board/move.h"

#include <cstdint>

// Appends one move through the list's own bounded append, so no generator writes past the
// list's slots however many promoted men a set-up position holds.
inline void movegen_append(move_list *list, int32_t move) {
    movelist_add(list, static_cast<move_code>(move));
}

// Appending generators: the list keeps what it holds.
void movegen_add_all(move_list *list, const board *b);
void movegen_add_captures(move_list *list, const board *b);
void movegen_add_quiets(move_list *list, const board *b);
void movegen_add_castles(move_list *list, const board *b);
void movegen_add_en_passant(move_list *list, const board *b);
void movegen_add_pawn_move(move_list *list, int32_t from, int32_t to);
void movegen_add_promotions(move_list *list, int32_t move);

// Entry points: empty the list first.
void movegen_pseudo_moves(move_list *list, const board *b);
void movegen_captures(move_list *list, const board *b);
void movegen_quiets(move_list *list, const board *b);

// The pieces (not the king, not pawns) of the side to move that reach the target square. With
// stop_at_first nothing is appended and the answer is whether one exists; with legal_mode a
// pinned piece is skipped (sound only for check evasions, which a pinned man never provides).
bool movegen_add_piece_moves_to(move_list *list, const board *b, int32_t target, bool legal_mode,
                                bool stop_at_first);
