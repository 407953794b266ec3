#include "board/legal.h"

#include "board/attack.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace {

inline int32_t origin_of(move_code move) {
    return square_from_index64[(move >> 6) & 63];
}

inline int32_t destination_of(move_code move) {
    return square_from_index64[move & 63];
}

inline int32_t kind_of(move_code move) {
    return move >> 14;
}

// Whether the man on from, not a pawn, reaches to by its own moves on the board as it stands.
bool piece_reaches(const board *b, int32_t from, int32_t to) {
    const int32_t diff = to - from + 119;
    if ((delta_piece_mask[diff] & b->cell[from]) == 0) {
        return false;
    }
    const int32_t step = any_step[diff];
    int32_t t = from + step;
    while (t != to && b->cell[t] == 0) {
        t += step;
    }
    return t == to;
}

} // namespace

bool legal_pseudo_listed(move_code move, const board *b) {
    move_list list;
    movegen_pseudo_moves(&list, b);
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.moves[i] == move) {
            return true;
        }
    }
    return false;
}

bool legal_pseudo_move(move_code move, const board *b) {
    if (move == MOVE_NONE || move == MOVE_NULL) {
        return false;
    }
    if (kind_of(move) != 0) {
        return legal_pseudo_listed(move, b);
    }
    const int32_t side = b->side_to_move;
    const int32_t own = side + 1;
    const int32_t from = origin_of(move);
    const int32_t to = destination_of(move);
    const int32_t code = b->cell[from];
    if ((code & own) == 0 || (b->cell[to] & own) != 0) {
        return false;
    }
    if (code & 12) {
        if (promotion_rank_flag[to]) {
            return false;
        }
        const int32_t push = pawn_push_step[side];
        const int32_t d = to - from;
        if (b->cell[to] != 0) {
            return d == push - 1 || d == push + 1;
        }
        if (d == push) {
            return true;
        }
        return d == 2 * push && ((from >> 4) ^ relative_rank_xor[side]) == 5 &&
               b->cell[from + push] == 0;
    }
    return piece_reaches(b, from, to);
}

bool legal_pseudo_quiet(move_code move, const board *b) {
    if (move == MOVE_NONE || move == MOVE_NULL) {
        return false;
    }
    const int32_t kind = kind_of(move);
    if (kind == MOVE_KIND_CASTLE) {
        return legal_pseudo_listed(move, b);
    }
    if (kind != MOVE_KIND_NORMAL) {
        return false;
    }
    const int32_t side = b->side_to_move;
    const int32_t from = origin_of(move);
    const int32_t to = destination_of(move);
    const int32_t code = b->cell[from];
    if ((code & (side + 1)) == 0 || b->cell[to] != 0) {
        return false;
    }
    if (code & 12) {
        if (promotion_rank_flag[to]) {
            return false;
        }
        const int32_t push = pawn_push_step[side];
        const int32_t d = to - from;
        if (d == push) {
            return true;
        }
        return d == 2 * push && ((from >> 4) ^ relative_rank_xor[side]) == 5 &&
               b->cell[from + push] == 0;
    }
    return piece_reaches(b, from, to);
}

bool legal_keeps_king_safe(move_code move, board *b) {
    const int32_t side = b->side_to_move;
    const int32_t from = origin_of(move);
    const int32_t to = destination_of(move);
    if (kind_of(move) == MOVE_KIND_EN_PASSANT) {
        // Two squares of one rank empty at once: only the position after the move tells.
        undo_record undo;
        makemove_apply(b, move, &undo);
        const bool safe = !attack_square_attacked(b, b->piece_list[side][0], side ^ 1);
        makemove_revert(b, move, &undo);
        return safe;
    }
    if (b->cell[from] & PIECE_FLAG_KING) {
        return !attack_square_attacked(b, to, side ^ 1);
    }
    // A pinned man stays on the ray from its king, between the king and the pinner.
    const int32_t e = attack_pin_step(b, from, side);
    return e == 0 || line_step[b->piece_list[side][0] - to + 119] == e;
}

bool legal_gives_check(move_code move, board *b) {
    const int32_t side = b->side_to_move;
    const int32_t king = b->piece_list[side ^ 1][0];
    if (kind_of(move) != MOVE_KIND_NORMAL) {
        undo_record undo;
        makemove_apply(b, move, &undo);
        const bool check = attack_square_attacked(b, king, side);
        makemove_revert(b, move, &undo);
        return check;
    }
    const int32_t from = origin_of(move);
    const int32_t to = destination_of(move);
    const int32_t *cell = b->cell;
    const int32_t diff = king - to + 119;
    if (delta_piece_mask[diff] & cell[from]) {
        const int32_t step = any_step[diff];
        int32_t w = to + step;
        while (w != king && cell[w] == 0) {
            w += step;
        }
        if (w == king) {
            return true;
        }
    }
    // Discovered: the man shields the king from a slider of ours and leaves the line.
    const int32_t e = attack_pin_step(b, from, side ^ 1);
    return e != 0 && line_step[king - to + 119] != e;
}
