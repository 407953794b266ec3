#include "board/evasion.h"

#include "board/geometry.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace {

constexpr int32_t KIND_EN_PASSANT_BITS = 0xC000;

inline int32_t code_of(int32_t from, int32_t to) {
    return (square_index64[from] << 6) | square_index64[to];
}

inline int32_t relative_rank(int32_t square, int32_t colour) {
    return (square >> 4) ^ relative_rank_xor[colour];
}

// Whether the colour attacks the square on the board as it stands.
bool attacked_by(const board *b, int32_t square, int32_t colour) {
    return attack_square_attacked(b, square, colour);
}

// The en-passant captures onto the target, the pawn on the h-file side first. In legal mode each
// is made and unmade: taking the pawn empties two squares at once, which a pin test of the
// capturing pawn alone does not see. True when stop_at_first found one.
bool add_en_passant_answers(move_list *list, board *b, bool legal_mode, bool stop_at_first) {
    const int32_t target = b->ep_target;
    const int32_t push = pawn_push_step[b->side_to_move];
    const int32_t pawn = pawn_code_of_colour[b->side_to_move];
    const int32_t takers[2] = {target - push + 1, target - push - 1};
    for (const int32_t from : takers) {
        if (b->cell[from] != pawn) {
            continue;
        }
        const int32_t move = KIND_EN_PASSANT_BITS | code_of(from, target);
        if (legal_mode && !legal_keeps_king_safe(static_cast<move_code>(move), b)) {
            continue;
        }
        if (stop_at_first) {
            return true;
        }
        movegen_append(list, move);
    }
    return false;
}

} // namespace

bool movegen_add_evasions(move_list *list, board *b, const check_record *checks, bool legal_mode,
                          bool stop_at_first) {
    list->count = 0;
    const int32_t side = b->side_to_move;
    const int32_t enemy = side ^ 1;
    const int32_t enemy_flag = enemy + 1;
    const int32_t king = b->piece_list[side][0];
    const int32_t push = pawn_push_step[side];
    const int32_t pawn = pawn_code_of_colour[side];
    const int32_t *cell = b->cell;

    // 1. King moves, never straight away from a sliding checker.
    const int32_t away0 = -checks->checker_step[0];
    const int32_t away1 = -checks->checker_step[1];
    const int32_t king_base = square_index64[king] << 6;
    for (const int32_t *w = king_steps; *w != 0; ++w) {
        if (*w == away0 || *w == away1) {
            continue;
        }
        const int32_t t = king + *w;
        if (cell[t] != 0 && (cell[t] & enemy_flag) == 0) {
            continue;
        }
        if (legal_mode && attacked_by(b, t, enemy)) {
            continue;
        }
        if (stop_at_first) {
            return true;
        }
        movegen_append(list, king_base | square_index64[t]);
    }
    // 2. Double check: only the king can answer.
    if (checks->checker_count > 1) {
        return false;
    }
    const int32_t checker = checks->checker_square[0];

    // 3.1 Pawn captures of the checker.
    const int32_t capturers[2] = {checker - push + 1, checker - push - 1};
    for (const int32_t from : capturers) {
        if (cell[from] != pawn) {
            continue;
        }
        if (legal_mode && attack_piece_pinned(b, from, b->side_to_move)) {
            continue;
        }
        if (stop_at_first) {
            return true;
        }
        movegen_add_pawn_move(list, from, checker);
    }
    // 3.2 En passant, when the checker is the pawn that has just advanced two squares.
    const int32_t target = b->ep_target;
    if (target != 0 && checker == (target ^ 16) &&
        add_en_passant_answers(list, b, legal_mode, stop_at_first)) {
        return true;
    }
    // 3.3 Piece captures of the checker.
    if (movegen_add_piece_moves_to(list, b, checker, legal_mode, stop_at_first)) {
        return true;
    }
    // 3.4 A knight or pawn cannot be blocked.
    const int32_t d = checks->checker_step[0];
    if (d == 0) {
        return false;
    }
    // 3.5 Blocks on the line between king and checker, nearest to the king first.
    for (int32_t t = king + d; t != checker; t += d) {
        if (cell[t - push] == pawn) {
            if (!(legal_mode && attack_piece_pinned(b, t - push, b->side_to_move))) {
                if (stop_at_first) {
                    return true;
                }
                movegen_add_pawn_move(list, t - push, t);
            }
        } else if (cell[t - push] == 0 && relative_rank(t, side) == 7 &&
                   cell[t - 2 * push] == pawn) {
            if (!(legal_mode && attack_piece_pinned(b, t - 2 * push, b->side_to_move))) {
                if (stop_at_first) {
                    return true;
                }
                movegen_append(list, code_of(t - 2 * push, t));
            }
        }
        // A pawn taking en passant lands on the square the other pawn passed over, which may
        // lie on the checking line (in a set-up position).
        if (t == target && add_en_passant_answers(list, b, legal_mode, stop_at_first)) {
            return true;
        }
        if (movegen_add_piece_moves_to(list, b, t, legal_mode, stop_at_first)) {
            return true;
        }
    }
    return false;
}

void movegen_legal_evasions(move_list *list, board *b, const check_record *checks) {
    movegen_add_evasions(list, b, checks, true, false);
}

void movegen_pseudo_evasions(move_list *list, board *b, const check_record *checks) {
    movegen_add_evasions(list, b, checks, false, false);
}

bool movegen_any_legal_evasion(board *b, const check_record *checks) {
    move_list scratch;
    scratch.count = 0;
    return movegen_add_evasions(&scratch, b, checks, true, true);
}

void movegen_add_quiet_checks(move_list *list, const board *b) {
    const int32_t side = b->side_to_move;
    const int32_t own_flag = side + 1;
    const int32_t king = b->piece_list[side ^ 1][0];
    const int32_t push = pawn_push_step[side];
    const int32_t pawn = pawn_code_of_colour[side];
    const int32_t *cell = b->cell;

    // 1. Own men standing alone between an own slider and the enemy king.
    int32_t blockers[16];
    int32_t blocker_count = 0;
    for (const int32_t *p = b->piece_list[side] + 1; *p != 0; ++p) {
        const int32_t m = *p;
        const int32_t diff = king - m + 119;
        if ((delta_piece_mask[diff] & cell[m]) == 0) {
            continue;
        }
        const int32_t e = line_step[diff];
        if (e == 0) {
            continue;
        }
        int32_t w = m + e;
        while (cell[w] == 0) {
            w += e;
        }
        if ((cell[w] & own_flag) == 0) {
            continue;
        }
        const int32_t blocker = w;
        w += e;
        while (cell[w] == 0) {
            w += e;
        }
        if (w == king && blocker_count < 16) {
            blockers[blocker_count++] = blocker;
        }
    }

    // 2. Discovered checks: the blocker leaves the line.
    for (int32_t i = 0; i < blocker_count; ++i) {
        const int32_t from = blockers[i];
        const int32_t code = cell[from];
        const int32_t base = square_index64[from] << 6;
        const int32_t line = line_step[from - king + 119];
        if (code & 12) {
            if (relative_rank(from, side) == 10) {
                continue;
            }
            if (cell[from + push] == 0 && line_step[from + push - king + 119] != line) {
                movegen_append(list, code_of(from, from + push));
                if (relative_rank(from, side) == 5 && cell[from + 2 * push] == 0) {
                    movegen_append(list, code_of(from, from + 2 * push));
                }
            }
        } else if (code & 96) {
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                for (int32_t t = from + *s; cell[t] == 0; t += *s) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        } else {
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                const int32_t t = from + *s;
                if (cell[t] == 0 && line_step[t - king + 119] != line) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        }
    }

    // 3. Direct checks by the pieces that are not blockers.
    for (const int32_t *p = b->piece_list[side] + 1; *p != 0; ++p) {
        const int32_t from = *p;
        bool is_blocker = false;
        for (int32_t i = 0; i < blocker_count; ++i) {
            is_blocker |= blockers[i] == from;
        }
        if (is_blocker) {
            continue;
        }
        const int32_t code = cell[from];
        const int32_t base = square_index64[from] << 6;
        if (code & 96) {
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                for (int32_t t = from + *s; cell[t] == 0; t += *s) {
                    const int32_t diff = king - t + 119;
                    if ((delta_piece_mask[diff] & code) == 0) {
                        continue;
                    }
                    const int32_t e = any_step[diff];
                    int32_t w = t + e;
                    while (w != king && cell[w] == 0) {
                        w += e;
                    }
                    if (w == king) {
                        movegen_append(list, base | square_index64[t]);
                    }
                }
            }
        } else {
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                const int32_t t = from + *s;
                if (cell[t] == 0 && (delta_piece_mask[king - t + 119] & code)) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        }
    }

    // 4. Pawn pushes onto the squares from which a pawn checks, the h-file side first.
    const int32_t checking_squares[2] = {king - push + 1, king - push - 1};
    for (const int32_t t : checking_squares) {
        if (cell[t - push] == pawn) {
            if (cell[t] == 0) {
                movegen_append(list, code_of(t - push, t));
            }
        } else if (cell[t - 2 * push] == pawn && relative_rank(t - 2 * push, side) == 5 &&
                   cell[t] == 0 && cell[t - push] == 0) {
            movegen_append(list, code_of(t - 2 * push, t));
        }
    }
}

void movegen_add_castle_checks(move_list *list, board *b) {
    move_list castles;
    castles.count = 0;
    movegen_add_castles(&castles, b);
    const int32_t side = b->side_to_move;
    for (int32_t i = 0; i < castles.count; ++i) {
        const move_code move = castles.moves[i];
        undo_record undo;
        makemove_apply(b, move, &undo);
        const bool check = attack_square_attacked(b, b->piece_list[side ^ 1][0], side);
        makemove_revert(b, move, &undo);
        if (check) {
            movegen_append(list, move);
        }
    }
}

void movegen_quiet_checks(move_list *list, board *b) {
    list->count = 0;
    movegen_add_quiet_checks(list, b);
    movegen_add_castle_checks(list, b);
}

void movegen_legal_moves(move_list *list, board *b) {
    check_record checks;
    attack_find_checkers(&checks, b);
    if (checks.checker_count != 0) {
        movegen_add_evasions(list, b, &checks, true, false);
        return;
    }
    movegen_pseudo_moves(list, b);
    // The filter is legal_keeps_king_safe, with the pins found once for the whole list rather
    // than walked again for every move of a pinned man.
    const int32_t side = b->side_to_move;
    const int32_t enemy_flag = 2 - side;
    const int32_t king = b->piece_list[side][0];
    const int32_t *cell = b->cell;
    int32_t pinned_square[8];
    int32_t pinned_line[8];
    int32_t pinned_count = 0;
    for (const int32_t *d = king_steps; *d != 0; ++d) {
        int32_t w = king + *d;
        while (cell[w] == 0) {
            w += *d;
        }
        if ((cell[w] & (side + 1)) == 0) {
            continue;
        }
        const int32_t man = w;
        w += *d;
        while (cell[w] == 0) {
            w += *d;
        }
        if ((cell[w] & enemy_flag) && (cell[w] & step_slider_mask[*d + 17])) {
            pinned_square[pinned_count] = man;
            pinned_line[pinned_count] = -*d;
            ++pinned_count;
        }
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const move_code move = list->moves[i];
        const int32_t from = square_from_index64[(move >> 6) & 63];
        bool safe = true;
        if ((move >> 14) == MOVE_KIND_EN_PASSANT) {
            safe = legal_keeps_king_safe(move, b);
        } else if (from == king) {
            safe = !attack_square_attacked(b, square_from_index64[move & 63], side ^ 1);
        } else {
            for (int32_t p = 0; p < pinned_count; ++p) {
                if (pinned_square[p] == from) {
                    safe = line_step[king - square_from_index64[move & 63] + 119] == pinned_line[p];
                    break;
                }
            }
        }
        if (safe) {
            list->moves[kept] = move;
            list->values[kept] = list->values[i];
            ++kept;
        }
    }
    list->count = kept;
}
