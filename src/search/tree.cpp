#include "search/tree.h"

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/rules.h"
#include "board/see.h"
#include "eval/endgame.h"
#include "eval/eval.h"
#include "search/order.h"
#include "search/picker.h"
#include "search/quiesce.h"
#include "search/records.h"
#include "search/report.h"
#include "search/score.h"
#include "search/settings.h"
#include "search/ttable.h"

void tree_count_node(int32_t height, move_line *line, int32_t thread) {
    search_count_node(thread);
    thread_progress *progress = &progress_by_thread[thread];
    if (height > progress->max_height) {
        progress->max_height = height;
    }
    line->moves[0] = MOVE_NONE;
    thread_control *control = &thread_controls[thread];
    if (--control->nodes_to_poll <= 0) {
        control->nodes_to_poll += control->poll_interval;
        search_poll(thread);
    }
}

bool tree_mate_distance_prune(board *b, int32_t *alpha, int32_t *beta, int32_t height,
                              int32_t *result) {
    // Not checkmated here, the side to move is mated two plies down at the soonest.
    int32_t low = height - (SCORE_LIMIT - 2);
    if (*alpha < low && board_checkmated(b)) {
        low = height - SCORE_LIMIT;
    }
    if (low > *alpha) {
        if (low >= *beta) {
            *result = low;
            return true;
        }
        *alpha = low;
    }
    const int32_t high = SCORE_LIMIT - 1 - height;
    if (high < *beta) {
        if (*alpha >= high) {
            *result = high;
            return true;
        }
        *beta = high;
    }
    return false;
}

bool tree_is_passed_push(move_code move, const board *b) {
    const piece_code man = b->cell[move_from(move)];
    if ((man & PIECE_FLAG_PAWN) == 0) {
        return false;
    }
    const int32_t colour = (man & PIECE_FLAG_BLACK_PAWN) != 0 ? 1 : 0;
    const square_id to = move_to(move);
    const int32_t rank = square_relative_rank(to, colour); // RANK_2 .. RANK_8
    const int32_t file = square_file(to);
    // Ranks beyond the destination in the mover's direction, as bits of each colour's own
    // relative ranks (bit 0 is a colour's first rank, so the enemy sees them mirrored).
    const int32_t own_beyond = (0xFF << (rank - RANK_1 + 1)) & 0xFF;
    const int32_t enemy_beyond = (1 << (RANK_8 - rank)) - 1;
    const int32_t(*ranks)[16] = b->pawn_ranks_by_file;
    return (ranks[colour][file] & own_beyond) == 0 &&
           (ranks[colour ^ 1][file] & enemy_beyond) == 0 &&
           (ranks[colour ^ 1][file - 1] & enemy_beyond) == 0 &&
           (ranks[colour ^ 1][file + 1] & enemy_beyond) == 0;
}

int32_t tree_next_depth(int32_t depth, move_code move, board *b, bool single_reply, bool is_pv,
                        bool capture_extended, bool *child_flag) {
    *child_flag = false;
    const piece_code victim = b->cell[move_to(move)];
    if (is_pv && victim != PIECE_EMPTY && (victim & PIECE_FLAG_PAWN) == 0) {
        // Into a pawn ending, or nearly: these captures decide too much to search shallower.
        const int32_t white = b->piece_count[0];
        const int32_t black = b->piece_count[1];
        if (white + black == 3 || (white == 3 && black == 2) || (white == 2 && black == 3)) {
            return depth;
        }
    }
    if (single_reply) {
        return depth;
    }
    if (legal_gives_check(move, b)) {
        if (is_pv) {
            return depth;
        }
        return see_move_below(move, b, -100) ? depth - 1 : depth;
    }
    if (!is_pv) {
        return depth - 1;
    }
    if (tree_is_passed_push(move, b)) {
        return depth;
    }
    if (victim != PIECE_EMPTY && !capture_extended && !see_move_below(move, b, -100)) {
        *child_flag = true;
        return depth;
    }
    return depth - 1;
}

namespace {

// What one node has gathered so far; the end of the node reads it.
struct node_result {
    int32_t best_score;
    move_code best_move;
    bool rewarded;
    int32_t searched_count;
    move_code searched[MOVE_LIST_CAPACITY];
};

// The verification of a null-move cut-off: an inline node at the same height, searched
// vd plies deep with every child expected to fail low. On success it fills the node's result
// and line. Kept out of tree_search so that its second picker is not in every frame.
[[gnu::noinline]] bool tree_verify_null(board *b, int32_t alpha, int32_t beta, int32_t depth,
                                        int32_t height, move_line *line, move_code table_move,
                                        node_result *result, int32_t thread) {
    const int32_t vd = depth - current_settings.verification_reduction;
    move_line verified_line;
    tree_count_node(height, &verified_line, thread);
    check_record checks;
    attack_find_checkers(&checks, b);
    move_picker picker;
    order_picker_start(&picker, b, &checks, height, table_move, thread);
    int32_t a = alpha;
    int32_t best = SCORE_UNSET;
    move_code best_move = MOVE_NONE;
    move_line child_line;
    bool any = false;
    for (move_code m = order_picker_next(&picker, thread); m != MOVE_NONE;
         m = order_picker_next(&picker, thread)) {
        any = true;
        bool flag;
        const int32_t child_depth = tree_next_depth(vd, m, b, false, false, false, &flag);
        undo_record undo;
        makemove_apply(b, m, &undo);
        const int32_t v = -tree_search(b, -beta, -a, child_depth, height + 1, &child_line,
                                       KIND_EXPECT_ALL, flag, thread);
        makemove_revert(b, m, &undo);
        if (v > best) {
            line_prepend(&verified_line, m, &child_line);
            best = v;
            if (v > a) {
                best_move = m;
                a = v;
                if (v >= beta) {
                    break;
                }
            }
        }
    }
    if (!any) {
        best = 0;
    }
    if (best < beta) {
        return false;
    }
    line_copy(line, &verified_line);
    result->best_score = best;
    result->best_move = best_move;
    result->searched[0] = best_move;
    result->searched_count = 1;
    return true;
}

} // namespace

int32_t tree_search(board *b, int32_t alpha, int32_t beta, int32_t depth, int32_t height,
                    move_line *line, int32_t node_kind, bool capture_extended, int32_t thread) {
    const search_settings *settings = &current_settings;
    if (depth <= 0) {
        qsearch_check_floor[thread].value = node_kind == KIND_PV
                                                ? -settings->qsearch_check_plies
                                                : 1 - settings->qsearch_check_plies;
        tree_count_node(height, line, thread);
        if (board_draw_by_rule(b)) {
            return 0;
        }
        return tree_quiesce(b, alpha, beta, 0, height, line, thread);
    }

    ttable_prefetch(&shared_ttable, b->position_key);
    tree_count_node(height, line, thread);
    if (board_draw_by_rule(b) || endgame_known_draw(b, thread)) {
        return 0;
    }

    int32_t pruned;
    if (tree_mate_distance_prune(b, &alpha, &beta, height, &pruned)) {
        return pruned;
    }

    move_code table_move = MOVE_NONE;
    int32_t table_depth;
    int32_t table_bound;
    int32_t table_score;
    if (ttable_probe(&shared_ttable, b->position_key, &table_move, &table_depth, &table_bound,
                     &table_score) &&
        node_kind != KIND_PV) {
        int32_t bound = table_bound;
        if (table_depth < depth) {
            // A shallower entry still bounds the score when it is a mate.
            if (table_score < -SCORE_MATE_THRESHOLD && (table_bound & BOUND_UPPER) != 0) {
                bound = BOUND_UPPER;
            } else if (table_score > SCORE_MATE_THRESHOLD && (table_bound & BOUND_LOWER) != 0) {
                bound = BOUND_LOWER;
            } else {
                bound = BOUND_NONE;
            }
        }
        if (bound != BOUND_NONE) {
            const int32_t score = score_from_table(table_score, height);
            if (bound == BOUND_EXACT || ((bound & BOUND_LOWER) != 0 && score >= beta) ||
                ((bound & BOUND_UPPER) != 0 && score <= alpha)) {
                return score;
            }
        }
    }

    if (height > HEIGHT_LIMIT - 2) {
        return eval_position(b, alpha, beta, thread);
    }

    check_record checks;
    attack_find_checkers(&checks, b);
    const bool in_check = checks.checker_count > 0;
    const int32_t side = b->side_to_move;

    node_result result;
    result.best_score = SCORE_UNSET;
    result.best_move = MOVE_NONE;
    result.rewarded = false;
    result.searched_count = 0;
    move_line child_line;
    bool finished = false;

    if (node_kind != KIND_PV) {
        if (depth == 1) {
            if (eval_position(b, beta - 301, beta - 300, thread) < beta - 300) {
                tree_count_node(height, line, thread);
                const int32_t v = board_draw_by_rule(b)
                                      ? 0
                                      : tree_quiesce(b, beta - 1, beta, 0, height, line, thread);
                if (v < beta) {
                    return v;
                }
            }
        } else if (settings->null_move && !in_check && !score_shows_mate(beta) &&
                   b->piece_count[side] > 1 &&
                   (!settings->null_needs_eval || depth <= settings->null_reduction + 1 ||
                    eval_position(b, alpha, beta, thread) >= beta)) {
            undo_record undo;
            makemove_apply_null(b, &undo);
            const int32_t v = -tree_search(b, -beta, 1 - beta, depth - settings->null_reduction - 1,
                                           height + 1, &child_line, -node_kind, false, thread);
            makemove_revert_null(b, &undo);
            if (v >= beta) {
                if (!settings->verification || depth <= settings->verification_reduction ||
                    (settings->verification_endgame_only && b->piece_count[side] > 3)) {
                    result.best_score = v < SCORE_MATE_THRESHOLD ? v : SCORE_MATE_THRESHOLD;
                    finished = true;
                } else {
                    finished = tree_verify_null(b, alpha, beta, depth, height, line, table_move,
                                                &result, thread);
                }
            }
        }
    }

    if (!finished) {
        if (node_kind == KIND_PV && depth > 2 && table_move == MOVE_NONE) {
            // Internal iterative deepening: a shallower search finds a first move to try.
            const int32_t d = depth / 2;
            const int32_t v =
                tree_search(b, alpha, beta, d, height, &child_line, KIND_PV, false, thread);
            if (v <= alpha) {
                tree_search(b, -SCORE_LIMIT, beta, d, height, &child_line, KIND_PV, false, thread);
            }
            table_move = child_line.moves[0];
        }

        move_picker picker;
        order_picker_start(&picker, b, &checks, height, table_move, thread);
        const bool single_reply = in_check && picker.moves.count == 1;
        int32_t kind = node_kind;
        int32_t current_alpha = alpha;
        bool futility_ready = false;
        int32_t futility_margin = 0;
        int32_t futility_base = 0;
        bool first_reduction = true;
        int32_t &n = result.searched_count;

        for (move_code m = order_picker_next(&picker, thread); m != MOVE_NONE;
             m = order_picker_next(&picker, thread)) {
            // A child that probes the table (any but the quiescence search) finds its entry
            // on the way by the time the pruning tests and the make below are done.
            if (depth >= 2) {
                ttable_prefetch(&shared_ttable, makemove_key_hint(b, m));
            }
            bool flag;
            int32_t nd;
            if (kind != KIND_PV && depth <= 6 && !in_check) {
                nd = tree_next_depth(depth, m, b, single_reply, false, capture_extended, &flag);
                // History pruning: a late quiet move that rarely cuts off is not searched.
                if (nd < depth && n > depth &&
                    picker.history_ratio <
                        2 * settings->history_threshold / (depth + (depth & 1)) &&
                    !tree_is_passed_push(m, b)) {
                    continue;
                }
            } else {
                nd = tree_next_depth(depth, m, b, single_reply, kind == KIND_PV, capture_extended,
                                     &flag);
            }

            if (settings->futility_pruning && depth <= 5 && kind != KIND_PV && !in_check &&
                nd < depth && !move_tactical(m, b) && !tree_is_passed_push(m, b)) {
                if (!futility_ready) {
                    futility_margin = depth == 1
                                          ? settings->futility_margin
                                          : settings->futility_margin_wide + 100 * (depth & 1);
                    futility_base =
                        eval_position(b, current_alpha - futility_margin, current_alpha, thread) +
                        futility_margin;
                    futility_ready = true;
                }
                const int32_t v = futility_base - (futility_margin * (n - depth - 3)) / 20;
                if (v <= current_alpha) {
                    if (v > result.best_score) {
                        result.best_score = v;
                        line->moves[0] = MOVE_NONE;
                    }
                    continue;
                }
            }

            bool reduced = false;
            if (settings->history_pruning && !in_check && nd < depth && n > 2 && depth > 2 &&
                !tree_is_passed_push(m, b)) {
                if (!first_reduction || !move_tactical(m, b)) {
                    first_reduction = false;
                    if (kind != KIND_PV || n > 5) {
                        nd -= 1;
                        reduced = true;
                    }
                }
            }

            undo_record undo;
            makemove_apply(b, m, &undo);
            int32_t v;
            if (kind != KIND_PV || result.best_score == SCORE_UNSET) {
                v = -tree_search(b, -beta, -current_alpha, nd, height + 1, &child_line, -kind, flag,
                                 thread);
            } else {
                v = -tree_search(b, -current_alpha - 1, -current_alpha, nd, height + 1, &child_line,
                                 KIND_EXPECT_CUT, flag, thread);
                if (v > current_alpha) {
                    v = -tree_search(b, -beta, -current_alpha, nd, height + 1, &child_line, KIND_PV,
                                     flag, thread);
                }
            }
            if (reduced && v >= beta) {
                v = -tree_search(b, -beta, -current_alpha, nd + 1, height + 1, &child_line, -kind,
                                 flag, thread);
            }
            makemove_revert(b, m, &undo);
            result.searched[n++] = m;

            if (v > result.best_score) {
                line_prepend(line, m, &child_line);
                result.best_score = v;
                if (v > current_alpha) {
                    result.best_move = m;
                    if (v >= beta) {
                        order_reward_quiet_move(m, b, depth, height, thread);
                        result.rewarded = true;
                        break;
                    }
                    current_alpha = v;
                }
            }
            if (kind == KIND_EXPECT_CUT) {
                kind = KIND_EXPECT_ALL;
            }
        }
    }

    // The end of the node.
    if (result.best_score == SCORE_UNSET) {
        return in_check ? height - SCORE_LIMIT : 0;
    }
    if (result.best_move != MOVE_NONE && !result.rewarded) {
        order_reward_quiet_move(result.best_move, b, depth, height, thread);
    }
    if (result.best_score >= beta && result.best_move != MOVE_NONE &&
        !move_tactical(result.best_move, b)) {
        for (int32_t i = 0; i < result.searched_count - 1; i++) {
            history_count_miss(result.searched[i], b, thread);
        }
        history_count_hit(result.best_move, b, thread);
    }
    const int32_t bound = result.best_score >= beta   ? BOUND_LOWER
                          : result.best_score > alpha ? BOUND_EXACT
                                                      : BOUND_UPPER;
    ttable_store(&shared_ttable, b->position_key, result.best_move, depth, bound,
                 score_to_table(result.best_score, height));
    return result.best_score;
}
