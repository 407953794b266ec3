#pragma once
// Single-move questions: pseudo-legality, king safety and whether a move gives check. Special
// moves are made and unmade on the board; every function returns it as it found it.
#include "board/attack.h"
#include "board/board.h"
#include "board/move.h"

bool legal_pseudo_listed(move_code move, const board *b);
bool legal_pseudo_move(move_code move, const board *b);
bool legal_pseudo_quiet(move_code move, const board *b);

// The two tests by making the move: en passant empties two squares at once, and castling moves
// two men, which only the position after the move shows.
bool legal_safe_after_making(move_code move, board *b);
bool legal_checks_after_making(move_code move, board *b);

// The tests below run for nearly every move the search hands out or weighs, so the common
// cases are inline and only the special moves go out of line.

inline bool legal_keeps_king_safe(move_code move, board *b) {
    if (move_kind(move) == MOVE_KIND_EN_PASSANT) {
        return legal_safe_after_making(move, b);
    }
    const int32_t side = b->side_to_move;
    const square_id from = move_from(move);
    const square_id to = move_to(move);
    if (b->cell[from] & PIECE_FLAG_KING) {
        return !attack_square_attacked(b, to, side ^ 1);
    }
    // A pinned man stays on the ray from its king, between the king and the pinner.
    const int32_t e = attack_pin_step(b, from, side);
    return e == 0 || line_step[b->piece_list[side][0] - to + DELTA_OFFSET] == e;
}

inline bool legal_gives_check(move_code move, board *b) {
    if (move_kind(move) != MOVE_KIND_NORMAL) {
        return legal_checks_after_making(move, b);
    }
    const int32_t side = b->side_to_move;
    const square_id king = b->piece_list[side ^ 1][0];
    const square_id from = move_from(move);
    const square_id to = move_to(move);
    // Direct: the man reaches the king from its new square; the walk still sees it on from.
    if (attack_man_reaches(b, b->cell[from], to, king)) {
        return true;
    }
    // Discovered: the man shields the king from a slider of ours and leaves the line.
    const int32_t e = attack_pin_step(b, from, side ^ 1);
    return e != 0 && line_step[king - to + DELTA_OFFSET] != e;
}
