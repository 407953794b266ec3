/*
 * Generates the answers to a check, the quiet moves that give check, and the full legal list.
 * Evasions start from a check_record filled for the side to move: king moves first, then, against
 * a single checker, captures of it and blocks on its line. The legal list takes that path when the
 * king is in check and otherwise filters the pseudo-legal moves by pins found once. Moves made on
 * the board for a test or a count are reverted before the next one. movegen_add_quiet_checks and
 * movegen_add_castle_checks append to the list, while the other list generators replace it.
 */
#include "board/evasion.h"

#include "board/geometry.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"

#include <cstring>

namespace {

// The en-passant captures onto the target, the pawn on the h-file side first. In legal mode each
// is made and unmade: taking the pawn empties two squares at once, which a pin test of the
// capturing pawn alone does not see. True when stop_at_first found one.
bool add_en_passant_answers(move_list *list, board *b, bool legal_mode, bool stop_at_first) {
    const int32_t target = b->ep_target;
    const int32_t push = pawn_push_step[b->side_to_move];
    const int32_t pawn = pawn_code_of_colour[b->side_to_move];
    // For White, target - 16 is the square of the pawn to be taken, and the takers stand on either
    // side of it. The caller makes sure that a target is set.
    const int32_t takers[2] = {target - push + 1, target - push - 1};
    for (const int32_t from : takers) {
        if (b->cell[from] != pawn) {
            continue;
        }
        const int32_t move = MOVE_FLAG_EN_PASSANT | move_make(from, target);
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

// Without stop_at_first the result is false even when moves were added; with it, true means that
// an answer exists. The record must hold at least one checker, as the first is read without a
// test.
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
        // The king still stands on its square during the attack test and would hide the square
        // behind it from the slider. With a rook three ranks above, the stored step is 16, so the
        // king's step of -16 is skipped here. A checker step of 0 excludes nothing, as 0 only ends
        // king_steps.
        if (*w == away0 || *w == away1) {
            continue;
        }
        const int32_t t = king + *w;
        // An edge cell holds 16, which has neither colour bit, so this turns away edges as well as
        // own men.
        if (cell[t] != PIECE_EMPTY && (cell[t] & enemy_flag) == 0) {
            continue;
        }
        // The attack test ignores what stands on t, so taking a guarded man is refused too.
        if (legal_mode && attack_square_attacked(b, t, enemy)) {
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
        // A pinned man cannot answer a single checker: its pin runs along another ray from the
        // king, and neither the checker nor the squares in front of it lie on that ray. The
        // direction of the pin therefore needs no comparison.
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
    // Flipping the lowest rank bit leads from the target to the pawn for both colours: with ranks
    // counted from 4, the sixth is 9 and becomes 8, the third is 6 and becomes 7. Such a checker
    // has step 0, so the en-passant call among the blocks cannot list the same move again.
    if (target != SQUARE_NONE && checker == (target ^ 16) &&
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
        // The checker reaches the king across t, so t is known to be empty and a push onto it
        // needs no test.
        if (cell[t - push] == pawn) {
            if (!(legal_mode && attack_piece_pinned(b, t - push, b->side_to_move))) {
                if (stop_at_first) {
                    return true;
                }
                movegen_add_pawn_move(list, t - push, t);
            }
        } else if (cell[t - push] == PIECE_EMPTY && square_relative_rank(t, side) == RANK_4 &&
                   cell[t - 2 * push] == pawn) {
            if (!(legal_mode && attack_piece_pinned(b, t - 2 * push, b->side_to_move))) {
                if (stop_at_first) {
                    return true;
                }
                // A double push ends on the fourth rank and cannot promote, so the plain move is
                // enough.
                movegen_append(list, move_make(t - 2 * push, t));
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

// Pins and attacked squares are not tested, so a listed move may leave the king in check.
void movegen_pseudo_evasions(move_list *list, board *b, const check_record *checks) {
    movegen_add_evasions(list, b, checks, false, false);
}

// The answer is the return value, not the scratch list. For a king in check, false means mate.
bool movegen_any_legal_evasion(board *b, const check_record *checks) {
    move_list scratch;
    scratch.count = 0;
    return movegen_add_evasions(&scratch, b, checks, true, true);
}

// Does not test whether the own king is left safe. The enemy king must not be in check already, as
// the later steps rely on that.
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
        const int32_t diff = king - m + DELTA_OFFSET;
        if ((delta_piece_mask[diff] & cell[m]) == 0) {
            continue;
        }
        const int32_t e = line_step[diff];
        if (e == 0) {
            continue;
        }
        int32_t w = m + e;
        while (cell[w] == PIECE_EMPTY) {
            w += e;
        }
        if ((cell[w] & own_flag) == 0) {
            continue;
        }
        const int32_t blocker = w;
        w += e;
        while (cell[w] == PIECE_EMPTY) {
            w += e;
        }
        // The blocker is the man nearest the king on its ray, so eight rays give at most eight
        // entries, with no duplicates. It may be the own king, whose quiet steps off the line then
        // count as well.
        if (w == king && blocker_count < 16) {
            blockers[blocker_count++] = blocker;
        }
    }

    // 2. Discovered checks: the blocker leaves the line.
    for (int32_t i = 0; i < blocker_count; ++i) {
        const int32_t from = blockers[i];
        const int32_t code = cell[from];
        const int32_t base = square_index64[from] << 6;
        const int32_t line = line_step[from - king + DELTA_OFFSET];
        if (code & PIECE_FLAG_PAWN) {
            if (square_relative_rank(from, side) == RANK_7) {
                continue;
            }
            // If the single push leaves the line, the line is not the pawn's file, so the double
            // push leaves it too.
            if (cell[from + push] == PIECE_EMPTY &&
                line_step[from + push - king + DELTA_OFFSET] != line) {
                movegen_append(list, move_make(from, from + push));
                if (square_relative_rank(from, side) == RANK_2 &&
                    cell[from + 2 * push] == PIECE_EMPTY) {
                    movegen_append(list, move_make(from, from + 2 * push));
                }
            }
        } else if (code & PIECE_FLAG_SLIDER) {
            // No line test is needed, because a slider able to move along this line would already
            // attack the king. A bishop in front of a rook, for example, leaves the rook's line
            // with every move.
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                for (int32_t t = from + *s; cell[t] == PIECE_EMPTY; t += *s) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        } else {
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                const int32_t t = from + *s;
                if (cell[t] == PIECE_EMPTY && line_step[t - king + DELTA_OFFSET] != line) {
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
        if (code & PIECE_FLAG_SLIDER) {
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                // The walk to the king still sees the man on its origin.
                for (int32_t t = from + *s; cell[t] == PIECE_EMPTY; t += *s) {
                    // An origin between t and the king hides no check: on a line this man can use,
                    // it would have attacked the king from there already, or a nearer man blocks
                    // both squares.
                    if (attack_man_reaches(b, code, t, king)) {
                        movegen_append(list, base | square_index64[t]);
                    }
                }
            }
        } else {
            for (const int32_t *s = piece_steps[code]; *s != 0; ++s) {
                const int32_t t = from + *s;
                // The king is skipped and pawns are not in this list, so this is a knight, whose
                // jump needs no clear path.
                if (cell[t] == PIECE_EMPTY && (delta_piece_mask[king - t + DELTA_OFFSET] & code)) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        }
    }

    // 4. Pawn pushes onto the squares from which a pawn checks, the h-file side first.
    const int32_t checking_squares[2] = {king - push + 1, king - push - 1};
    // For White these are king - 15 and king - 17; the first is reached from king - 31 or king -
    // 47. Squares like those share no line with the king, so the pawn is not a blocker and no move
    // is listed twice.
    for (const int32_t t : checking_squares) {
        if (cell[t - push] == pawn) {
            if (cell[t] == PIECE_EMPTY) {
                movegen_append(list, move_make(t - push, t));
            }
        } else if (cell[t - 2 * push] == pawn &&
                   square_relative_rank(t - 2 * push, side) == RANK_2 && cell[t] == PIECE_EMPTY &&
                   cell[t - push] == PIECE_EMPTY) {
            movegen_append(list, move_make(t - 2 * push, t));
        }
    }
}

// Each castling is made, the enemy king is tested for attack, and the move is reverted. The side
// is read before any move is made, so the test stays with the castling colour.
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
        while (cell[w] == PIECE_EMPTY) {
            w += *d;
        }
        if ((cell[w] & (side + 1)) == 0) {
            continue;
        }
        const int32_t man = w;
        w += *d;
        while (cell[w] == PIECE_EMPTY) {
            w += *d;
        }
        if ((cell[w] & enemy_flag) && (cell[w] & step_slider_mask[*d + STEP_OFFSET])) {
            pinned_square[pinned_count] = man;
            // The line is stored from the man towards the king, to match line_step[king - to].
            // With a direction of 16 and the man on king + 32, a move to king + 48 gives -16 and
            // is kept, while one to king + 33 gives 0 and is dropped. Taking the pinning slider
            // stays on the line.
            pinned_line[pinned_count] = -*d;
            ++pinned_count;
        }
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const move_code move = list->moves[i];
        const int32_t from = move_from(move);
        bool safe = true;
        if (move_kind(move) == MOVE_KIND_EN_PASSANT) {
            safe = legal_keeps_king_safe(move, b);
        } else if (from == king) {
            // The king is not in check here, so no slider's ray runs through it to a square
            // behind, and the plain attack test is enough.
            safe = !attack_square_attacked(b, move_to(move), side ^ 1);
        } else {
            for (int32_t p = 0; p < pinned_count; ++p) {
                if (pinned_square[p] == from) {
                    safe = line_step[king - move_to(move) + DELTA_OFFSET] == pinned_line[p];
                    break;
                }
            }
        }
        // Kept moves are packed forward in their order; kept is at most i, so no unread entry is
        // overwritten.
        if (safe) {
            list->moves[kept] = move;
            list->values[kept] = list->values[i];
            ++kept;
        }
    }
    list->count = kept;
}

// The last level returns the size of the legal list without making its moves, so a depth of one or
// less gives the number of legal moves.
uint64_t movegen_perft(board *b, int32_t depth) {
    move_list list;
    movegen_legal_moves(&list, b);
    if (depth <= 1) {
        return static_cast<uint64_t>(list.count);
    }
    uint64_t nodes = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        undo_record undo;
        makemove_apply(b, list.moves[i], &undo);
        nodes += movegen_perft(b, depth - 1);
        makemove_revert(b, list.moves[i], &undo);
    }
    return nodes;
}

// Compares the written form of each legal move byte for byte, so letter case must match. The text
// need not end in a null, as length bounds the comparison.
move_code movegen_legal_move_named(board *b, const char *text, size_t length) {
    // Every move's text has four or five characters.
    if (length < 4 || length > 5) {
        return MOVE_NONE;
    }
    move_list list;
    movegen_legal_moves(&list, b);
    for (int32_t i = 0; i < list.count; ++i) {
        char written[MOVE_TEXT_SIZE];
        move_write_text(list.moves[i], written, sizeof written);
        if (std::strlen(written) == length && std::memcmp(written, text, length) == 0) {
            return list.moves[i];
        }
    }
    return MOVE_NONE;
}
