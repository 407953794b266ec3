#include "search/quiesce.h"

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/rules.h"
#include "eval/endgame.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/picker.h"
#include "search/records.h"
#include "search/score.h"
#include "search/settings.h"
#include "search/tree.h"

namespace {

constexpr bool quiesce_corner(square_id s) {
    return s == SQUARE_A1 || s == SQUARE_H1 || s == SQUARE_A8 || s == SQUARE_H8;
}

// A bare king in a corner with nowhere to go: the one stalemate that captures and checks
// alone would not show.
bool quiesce_lone_king_stalemated(const board *b, int32_t side) {
    if (b->piece_count[side] != 1 || b->pawn_count[side] != 0) {
        return false;
    }
    const square_id king = b->piece_list[side][0];
    if (!quiesce_corner(king)) {
        return false;
    }
    const int32_t enemy = side ^ 1;
    for (const int32_t *step = king_steps; *step != 0; step++) {
        const int32_t target = king + *step;
        const piece_code there = b->cell[target];
        if ((there == PIECE_EMPTY || (there & (enemy + 1)) != 0) &&
            !attack_square_attacked(b, target, enemy)) {
            return false;
        }
    }
    return true;
}

// Whether delta pruning may skip the move at all: never checks, pushes to the seventh or
// eighth rank, captures of a queen or of a pawn about to promote.
bool quiesce_delta_candidate(move_code m, board *b, int32_t side) {
    const piece_code mover = b->cell[move_from(m)];
    if ((mover & PIECE_FLAG_PAWN) != 0) {
        if (square_relative_rank(move_to(m), side) >= RANK_7) {
            return false;
        }
    }
    const piece_code victim = move_captured_piece(m, b);
    if ((victim & PIECE_FLAG_SLIDER) == PIECE_FLAG_SLIDER) {
        return false;
    }
    if ((victim & PIECE_FLAG_PAWN) != 0 && move_kind(m) != MOVE_KIND_EN_PASSANT) {
        if (square_relative_rank(move_to(m), side) <= RANK_2) {
            return false;
        }
    }
    return !legal_gives_check(m, b);
}

} // namespace

int32_t tree_quiesce(board *b, int32_t alpha, int32_t beta, int32_t qdepth, int32_t height,
                     move_line *line, int32_t thread) {
    pawn_prefetch(b->pawn_structure_key, thread); // nearly every node evaluates
    if (endgame_known_draw(b, thread)) {
        return 0;
    }
    int32_t pruned;
    if (tree_mate_distance_prune(b, &alpha, &beta, height, &pruned)) {
        return pruned;
    }
    const bool null_window = beta == alpha + 1;

    check_record checks;
    attack_find_checkers(&checks, b);
    const bool in_check = checks.checker_count > 0;
    if (in_check) {
        qdepth += 1; // an evasion does not use up a ply
    }
    if (height > HEIGHT_LIMIT - 2) {
        return eval_position(b, alpha, beta, thread);
    }

    const search_settings *settings = &current_settings;
    const int32_t side = b->side_to_move;
    int32_t best_score;
    int32_t current_alpha;
    int32_t delta_base = 0;
    if (in_check) {
        best_score = SCORE_UNSET;
        current_alpha = alpha;
    } else {
        if (quiesce_lone_king_stalemated(b, side)) {
            return 0;
        }
        const int32_t stand_pat = eval_position(b, alpha, beta, thread);
        if (stand_pat > alpha) {
            if (stand_pat >= beta) {
                return stand_pat;
            }
            current_alpha = stand_pat;
        } else {
            current_alpha = alpha;
        }
        best_score = stand_pat;
        if (settings->delta_pruning) {
            delta_base = stand_pat + settings->delta_margin;
        }
    }

    move_picker picker;
    order_qpicker_start(&picker, b, &checks, qdepth >= qsearch_check_floor[thread].value);
    const bool delta_pruning = settings->delta_pruning && null_window && !in_check;
    move_line child_line;
    for (move_code m = order_qpicker_next(&picker); m != MOVE_NONE;
         m = order_qpicker_next(&picker)) {
        if (delta_pruning) {
            int32_t v = delta_base + (move_kind(m) == MOVE_KIND_EN_PASSANT
                                          ? piece_value[PIECE_WHITE_PAWN]
                                          : piece_value[b->cell[move_to(m)]]);
            if (move_kind(m) == MOVE_KIND_PROMOTION) {
                v += 900;
            }
            // The cheap value test first: the other conditions only decide for moves it fails.
            if (v <= current_alpha && quiesce_delta_candidate(m, b, side)) {
                if (v > best_score) {
                    best_score = v;
                    line->moves[0] = MOVE_NONE;
                }
                continue;
            }
        }
        undo_record undo;
        makemove_apply(b, m, &undo);
        tree_count_node(height + 1, &child_line, thread);
        const int32_t v = board_draw_by_rule(b)
                              ? 0
                              : -tree_quiesce(b, -beta, -current_alpha, qdepth - 1, height + 1,
                                              &child_line, thread);
        makemove_revert(b, m, &undo);
        if (v > best_score) {
            line_prepend(line, m, &child_line);
            best_score = v;
            if (v > current_alpha) {
                if (v >= beta) {
                    return v;
                }
                current_alpha = v;
            }
        }
    }
    if (best_score == SCORE_UNSET) {
        return height - SCORE_LIMIT;
    }
    return best_score;
}
