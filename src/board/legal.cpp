#include "board/legal.h"

#include "board/attack.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace {

// A pawn's step from from to to, taken as a normal move: a capture (the diagonal step onto a
// man, who can only be the opponent's), or onto an empty square the push, or the double push
// from the own second rank over an empty square. A step onto the last rank must promote and is
// never normal.
bool pawn_step_pseudo(const board *b, int32_t side, square_id from, square_id to) {
    if (promotion_rank_flag[to]) {
        return false;
    }
    const int32_t push = pawn_push_step[side];
    const int32_t d = to - from;
    if (b->cell[to] != PIECE_EMPTY) {
        return d == push - 1 || d == push + 1;
    }
    if (d == push) {
        return true;
    }
    return d == 2 * push && square_relative_rank(from, side) == RANK_2 &&
           b->cell[from + push] == PIECE_EMPTY;
}

} // namespace

bool legal_pseudo_listed(move_code move, const board *b) {
    move_list list;
    movegen_pseudo_moves(&list, b);
    return movelist_contains(&list, move);
}

bool legal_pseudo_move(move_code move, const board *b) {
    if (move == MOVE_NONE || move == MOVE_NULL) {
        return false;
    }
    if (move_kind(move) != MOVE_KIND_NORMAL) {
        return legal_pseudo_listed(move, b);
    }
    const int32_t side = b->side_to_move;
    const int32_t own = side + 1;
    const square_id from = move_from(move);
    const square_id to = move_to(move);
    const int32_t code = b->cell[from];
    if ((code & own) == 0 || (b->cell[to] & own) != 0) {
        return false;
    }
    if (code & PIECE_FLAG_PAWN) {
        return pawn_step_pseudo(b, side, from, to);
    }
    return attack_man_reaches(b, code, from, to);
}

bool legal_pseudo_quiet(move_code move, const board *b) {
    if (move == MOVE_NONE || move == MOVE_NULL) {
        return false;
    }
    const int32_t kind = move_kind(move);
    if (kind == MOVE_KIND_CASTLE) {
        return legal_pseudo_listed(move, b);
    }
    if (kind != MOVE_KIND_NORMAL) {
        return false;
    }
    const int32_t side = b->side_to_move;
    const square_id from = move_from(move);
    const square_id to = move_to(move);
    const int32_t code = b->cell[from];
    if ((code & (side + 1)) == 0 || b->cell[to] != PIECE_EMPTY) {
        return false;
    }
    if (code & PIECE_FLAG_PAWN) {
        return pawn_step_pseudo(b, side, from, to);
    }
    return attack_man_reaches(b, code, from, to);
}

bool legal_safe_after_making(move_code move, board *b) {
    const int32_t side = b->side_to_move;
    undo_record undo;
    makemove_apply(b, move, &undo);
    const bool safe = !attack_square_attacked(b, b->piece_list[side][0], side ^ 1);
    makemove_revert(b, move, &undo);
    return safe;
}

bool legal_checks_after_making(move_code move, board *b) {
    const int32_t side = b->side_to_move;
    const square_id king = b->piece_list[side ^ 1][0];
    undo_record undo;
    makemove_apply(b, move, &undo);
    const bool check = attack_square_attacked(b, king, side);
    makemove_revert(b, move, &undo);
    return check;
}
