#include "search/quiesce.h"

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "eval/endgame.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "platform/check.h"
#include "search/picker.h"
#include "search/records.h"
#include "search/score.h"
#include "search/settings.h"
#include "search/tree.h"

namespace {

constexpr bool quiesce_corner(square_id s) {
    return s == SQUARE_A1 || s == SQUARE_H1 || s == SQUARE_A8 || s == SQUARE_H8;
}

// The lone-king stalemate: a bare king in a corner with nowhere to go, the one stalemate that
// matters and that captures and checks alone would not show. The test is exact, so the node
// scores it 0 at once.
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

// Stand pat: out of check the side to move need not capture at all, so the evaluation bounds
// the node's score from below; at or above beta it ends the node (fail-soft: the evaluation
// itself), above alpha it raises alpha.
[[gnu::always_inline]] inline bool quiesce_stand_pat(board *b, int32_t alpha, int32_t beta,
                                                     int32_t thread, int32_t *best_score,
                                                     int32_t *current_alpha) {
    const int32_t stand_pat = eval_position(b, alpha, beta, thread);
    *best_score = stand_pat;
    if (stand_pat <= alpha) {
        *current_alpha = alpha;
        return false;
    }
    *current_alpha = stand_pat;
    return stand_pat >= beta;
}

// A promotion wins a queen for its pawn.
constexpr int32_t DELTA_PROMOTION_BONUS = 900;

// Delta pruning: in a null-window node out of check, a move whose gain (the victim's value, a
// promotion's bonus) on top of the stand-pat score and the margin still leaves alpha out of
// reach is skipped, its estimate kept as a best score. Safe for the moves it exempts: checks,
// pushes to the seventh or eighth rank and captures of a queen or of a pawn about to promote,
// whose worth the victim's value understates.
[[gnu::always_inline]] inline bool quiesce_delta_prunes(move_code m, board *b, int32_t side,
                                                        int32_t delta_base, int32_t current_alpha,
                                                        int32_t *best_score, move_line *line) {
    int32_t v =
        delta_base + (move_kind(m) == MOVE_KIND_EN_PASSANT ? piece_value[PIECE_WHITE_PAWN]
                                                           : piece_value[b->cell[move_to(m)]]);
    if (move_kind(m) == MOVE_KIND_PROMOTION) {
        v += DELTA_PROMOTION_BONUS;
    }
    // The cheap value test first: the other conditions only decide for moves it fails.
    if (v > current_alpha || !quiesce_delta_candidate(m, b, side)) {
        return false;
    }
    if (v > *best_score) {
        *best_score = v;
        line->moves[0] = MOVE_NONE;
    }
    return true;
}

} // namespace

int32_t tree_quiesce(board *b, int32_t alpha, int32_t beta, int32_t qdepth, int32_t height,
                     move_line *line, int32_t thread) {
    QUON_CHECK(score_window_valid(alpha, beta));
    QUON_CHECK(search_height_valid(height));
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
    QUON_CHECK(attack_checkers_valid(&checks));
    const bool in_check = checks.checker_count > 0;
    if (in_check) {
        qdepth += 1; // an evasion does not use up a ply
    }
    if (height > TREE_HEIGHT_SEARCHED) {
        return eval_position(b, alpha, beta, thread);
    }

    const search_settings *settings = &current_settings;
    const int32_t side = b->side_to_move;
    int32_t best_score;
    int32_t current_alpha;
    int32_t delta_base = 0;
    if (in_check) {
        best_score = SCORE_UNSET; // every evasion is searched: no stand pat, no delta pruning
        current_alpha = alpha;
    } else {
        if (quiesce_lone_king_stalemated(b, side)) {
            return 0;
        }
        if (quiesce_stand_pat(b, alpha, beta, thread, &best_score, &current_alpha)) {
            return best_score;
        }
        if (settings->delta_pruning) {
            delta_base = best_score + settings->delta_margin;
        }
    }

    move_picker picker;
    order_qpicker_start(&picker, b, &checks, qdepth >= qsearch_check_floor[thread].value);
    const bool delta_pruning = settings->delta_pruning && null_window && !in_check;
    move_line child_line;
    for (move_code m = order_qpicker_next(&picker); m != MOVE_NONE;
         m = order_qpicker_next(&picker)) {
        if (delta_pruning &&
            quiesce_delta_prunes(m, b, side, delta_base, current_alpha, &best_score, line)) {
            continue;
        }
        undo_record undo;
        makemove_apply(b, m, &undo);
        const int32_t v = -tree_quiesce_node(b, -beta, -current_alpha, qdepth - 1, height + 1,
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
        return height - SCORE_LIMIT; // in check with no evasion
    }
    return best_score;
}
