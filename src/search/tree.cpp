#include "search/tree.h"

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/rules.h"
#include "board/see.h"
#include "eval/endgame.h"
#include "eval/eval.h"
#include "platform/check.h"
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

// A checking move outside the PV, and a capture in the PV, is extended only when it loses no
// more than this by static exchange: a deeper sacrifice is seldom sound enough to pay for a ply.
constexpr int32_t EXTENSION_EXCHANGE_FLOOR = -100;
// Men besides pawns, the kings counted, of the two sides before a capture that the PV extends:
// three in all (one piece is left to take), or three against two.
constexpr int32_t ENDING_MEN_ALL = 3;
constexpr int32_t ENDING_MEN_MORE = 3;
constexpr int32_t ENDING_MEN_FEWER = 2;

int32_t tree_next_depth(int32_t depth, move_code move, board *b, bool single_reply, bool is_pv,
                        bool capture_extended, bool *child_flag) {
    *child_flag = false;
    const piece_code victim = b->cell[move_to(move)];
    if (is_pv && victim != PIECE_EMPTY && (victim & PIECE_FLAG_PAWN) == 0) {
        // Into a pawn ending, or nearly: these captures decide too much to search shallower.
        const int32_t white = b->piece_count[0];
        const int32_t black = b->piece_count[1];
        if (white + black == ENDING_MEN_ALL ||
            (white == ENDING_MEN_MORE && black == ENDING_MEN_FEWER) ||
            (white == ENDING_MEN_FEWER && black == ENDING_MEN_MORE)) {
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
        return see_move_below(move, b, EXTENSION_EXCHANGE_FLOOR) ? depth - 1 : depth;
    }
    if (!is_pv) {
        return depth - 1;
    }
    if (tree_is_passed_push(move, b)) {
        return depth;
    }
    if (victim != PIECE_EMPTY && !capture_extended &&
        !see_move_below(move, b, EXTENSION_EXCHANGE_FLOOR)) {
        *child_flag = true;
        return depth;
    }
    return depth - 1;
}

namespace {

// One node of depth 1 or more, as its steps after mate-distance pruning see it. The steps are
// inline, so the record costs no memory: it only names what they share.
struct tree_node {
    board *b;
    int32_t alpha; // after mate-distance pruning; also what the final store's bound compares to
    int32_t beta;
    int32_t depth;
    int32_t height;
    int32_t kind; // as the node was entered; whether it is a PV node never changes
    bool capture_extended;
    bool in_check;
    move_line *line;
    int32_t thread;
};

// What one node has gathered so far; the end of the node reads it.
struct node_result {
    int32_t best_score;
    move_code best_move;
    bool rewarded;
    int32_t searched_count;
    move_code searched[MOVE_LIST_CAPACITY];
};

// The table cut-off. Outside the PV, an entry that bounds the score on the far side of the
// window ends the node, provided it was searched at least this deep; a shallower entry counts
// only as a mate bound, which a deeper search could only confirm. PV nodes take the move alone,
// so that the line and its exact score always come from a search.
[[gnu::always_inline]] inline bool tree_table_cutoff(const board *b, int32_t alpha, int32_t beta,
                                                     int32_t depth, int32_t height,
                                                     int32_t node_kind, move_code *table_move,
                                                     int32_t *score) {
    *table_move = MOVE_NONE;
    int32_t table_depth;
    int32_t table_bound;
    int32_t table_score;
    if (!ttable_probe(&shared_ttable, b->position_key, table_move, &table_depth, &table_bound,
                      &table_score) ||
        node_kind == KIND_PV) {
        return false;
    }
    int32_t bound = table_bound;
    if (table_depth < depth) {
        if (table_score < -SCORE_MATE_THRESHOLD && (table_bound & BOUND_UPPER) != 0) {
            bound = BOUND_UPPER;
        } else if (table_score > SCORE_MATE_THRESHOLD && (table_bound & BOUND_LOWER) != 0) {
            bound = BOUND_LOWER;
        } else {
            return false;
        }
    }
    if (bound == BOUND_NONE) {
        return false;
    }
    *score = score_from_table(table_score, height);
    return bound == BOUND_EXACT || ((bound & BOUND_LOWER) != 0 && *score >= beta) ||
           ((bound & BOUND_UPPER) != 0 && *score <= alpha);
}

// Razoring is tried at this depth, outside the PV; the null move at every greater one.
constexpr int32_t RAZOR_DEPTH = 1;
// An evaluation this far below beta is out of reach of one quiet move.
constexpr int32_t RAZOR_MARGIN = 300;

// Razoring: a node at the razoring depth whose evaluation lies more than the margin below beta
// is handed to the quiescence search at once, with beta's null window. Safe because the fail low
// is taken only when the quiescence search confirms it, so captures and checks still count; the
// quiescence node reads the check floor as it stands.
[[gnu::always_inline]] inline bool tree_razor(const tree_node *node, int32_t *score) {
    const int32_t bar = node->beta - RAZOR_MARGIN;
    if (eval_position(node->b, bar - 1, bar, node->thread) >= bar) {
        return false;
    }
    const int32_t v = tree_quiesce_node(node->b, node->beta - 1, node->beta, 0, node->height,
                                        node->line, node->thread);
    if (v >= node->beta) {
        return false;
    }
    *score = v;
    return true;
}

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
    QUON_CHECK(attack_checkers_valid(&checks));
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

// "Endgame" verification trusts the null move of a side with more men than this besides its
// pawns, the king counted: zugzwang, which a null move cannot see, is an endgame danger.
constexpr int32_t VERIFICATION_ENDGAME_MEN = 3;

// The null move: the side to move passes, and when a search reduced by R still fails high, a
// real move would almost surely do so too, and the node ends. Never in check (passing would be
// illegal), against a mate bound, or for a side with only its king and pawns, where zugzwang
// makes passing better than any move; where the settings ask for it, a verification search
// without the pass must confirm the cut-off.
[[gnu::always_inline]] inline bool tree_null_move_cuts(const tree_node *node, move_code table_move,
                                                       move_line *child_line, node_result *result) {
    const search_settings *settings = &current_settings;
    board *b = node->b;
    const int32_t side = b->side_to_move;
    const int32_t null_depth = node->depth - settings->null_reduction - 1;
    if (!settings->null_move || node->in_check || score_shows_mate(node->beta) ||
        b->piece_count[side] <= 1) {
        return false;
    }
    // "Fail High" asks the evaluation first, unless the reduced search is a quiescence search.
    if (settings->null_needs_eval && null_depth > 0 &&
        eval_position(b, node->alpha, node->beta, node->thread) < node->beta) {
        return false;
    }
    undo_record undo;
    makemove_apply_null(b, &undo);
    const int32_t v = -tree_search(b, -node->beta, 1 - node->beta, null_depth, node->height + 1,
                                   child_line, -node->kind, false, node->thread);
    makemove_revert_null(b, &undo);
    if (v < node->beta) {
        return false;
    }
    if (!settings->verification || node->depth <= settings->verification_reduction ||
        (settings->verification_endgame_only && b->piece_count[side] > VERIFICATION_ENDGAME_MEN)) {
        // A pass proves no mate: the score stays below the mate scores.
        result->best_score = v < SCORE_MATE_THRESHOLD ? v : SCORE_MATE_THRESHOLD;
        return true;
    }
    return tree_verify_null(b, node->alpha, node->beta, node->depth, node->height, node->line,
                            table_move, result, node->thread);
}

// Internal deepening runs in PV nodes of at least this depth, at half the depth.
constexpr int32_t IID_MIN_DEPTH = 3;

// Internal iterative deepening: a PV node without a table move searches itself at half depth
// only to learn which move to try first. The node then searches every move at its full depth,
// so the shallow search changes the order of the moves, not what decides them.
[[gnu::always_inline]] inline move_code tree_iid_move(const tree_node *node,
                                                      move_line *child_line) {
    const int32_t d = node->depth / 2;
    const int32_t v = tree_search(node->b, node->alpha, node->beta, d, node->height, child_line,
                                  KIND_PV, false, node->thread);
    if (v <= node->alpha) {
        // A fail low names no move: the window is opened below to find the best of the bad.
        tree_search(node->b, -SCORE_LIMIT, node->beta, d, node->height, child_line, KIND_PV, false,
                    node->thread);
    }
    return child_line->moves[0];
}

// History pruning works at this depth and below, outside the PV and out of check.
constexpr int32_t HISTORY_PRUNING_MAX_DEPTH = 6;

// The history ratio below which a late move is skipped: the whole threshold at depths 1 and 2,
// half of it at 3 and 4, a third at 5 and 6.
[[gnu::always_inline]] inline int32_t tree_history_bar(int32_t depth) {
    return 2 * current_settings.history_threshold / (depth + (depth & 1));
}

// History pruning: a move that is not extended, comes after more moves than the depth, and has
// seldom failed high where it was tried is not searched. Safe enough because the picker hands
// out the likely best first, and extended moves (most checks) and passed pushes, whose worth
// the history cannot see, are never skipped. It does not depend on the "History Pruning" option.
[[gnu::always_inline]] inline bool tree_history_prunes(const tree_node *node, move_code m,
                                                       int32_t nd, int32_t n,
                                                       int32_t history_ratio) {
    const int32_t depth = node->depth;
    return node->kind != KIND_PV && depth <= HISTORY_PRUNING_MAX_DEPTH && !node->in_check &&
           nd < depth && n > depth && history_ratio < tree_history_bar(depth) &&
           !tree_is_passed_push(m, node->b);
}

// Futility pruning works at this depth and below, outside the PV and out of check.
constexpr int32_t FUTILITY_MAX_DEPTH = 5;
// At odd depths the side to move makes one move more than its opponent before the frontier:
// the wide margin grows by this.
constexpr int32_t FUTILITY_ODD_DEPTH_EXTRA = 100;
// The margin is whole after depth + 3 searched moves, and loses a twentieth of itself for each
// later one (gains for each earlier): the later the move, the less it is likely to gain.
constexpr int32_t FUTILITY_FULL_MARGIN_MOVES = 3;
constexpr int32_t FUTILITY_SLOPE = 20;

// The node's futility estimate: evaluated once, when the first move qualifies.
struct futility_estimate {
    bool ready;
    int32_t margin;
    int32_t base; // the evaluation plus the margin
};

// Futility pruning: a quiet move that is not extended is skipped when the evaluation plus a
// margin for what one quiet move may gain stays at or below alpha. Safe to the extent that the
// margin covers that gain; captures, promotions, extended moves and passed pushes are always
// searched. The estimate of a skipped move still counts as a best score, so a node that skips
// every move fails low with a bound instead of scoring a stalemate.
[[gnu::always_inline]] inline bool
tree_futility_prunes(const tree_node *node, move_code m, int32_t nd, int32_t n,
                     int32_t current_alpha, futility_estimate *futility, node_result *result) {
    const search_settings *settings = &current_settings;
    const int32_t depth = node->depth;
    if (!settings->futility_pruning || depth > FUTILITY_MAX_DEPTH || node->kind == KIND_PV ||
        node->in_check || nd >= depth || move_tactical(m, node->b) ||
        tree_is_passed_push(m, node->b)) {
        return false;
    }
    if (!futility->ready) {
        futility->margin =
            depth == 1 ? settings->futility_margin
                       : settings->futility_margin_wide + FUTILITY_ODD_DEPTH_EXTRA * (depth & 1);
        futility->base =
            eval_position(node->b, current_alpha - futility->margin, current_alpha, node->thread) +
            futility->margin;
        futility->ready = true;
    }
    const int32_t v =
        futility->base -
        (futility->margin * (n - depth - FUTILITY_FULL_MARGIN_MOVES)) / FUTILITY_SLOPE;
    if (v > current_alpha) {
        return false;
    }
    if (v > result->best_score) {
        result->best_score = v;
        node->line->moves[0] = MOVE_NONE;
    }
    return true;
}

// Reductions work in nodes of at least this depth, after this many moves searched in full
// (more in a PV node, whose later moves matter more).
constexpr int32_t REDUCTION_MIN_DEPTH = 3;
constexpr int32_t REDUCTION_FULL_MOVES = 3;
constexpr int32_t REDUCTION_FULL_MOVES_PV = 6;

// The late-move reduction, which the "History Pruning" option switches (not the history
// pruning above): a late move, not extended and not a passed push, is searched one ply
// shallower. The tactical moves met before the first quiet one keep their depth. Safe because a
// reduced move that fails high is searched again at its full depth before the node believes it.
[[gnu::always_inline]] inline bool tree_reduces(const tree_node *node, move_code m, int32_t nd,
                                                int32_t n, bool *before_first_quiet) {
    if (!current_settings.history_pruning || node->in_check || nd >= node->depth ||
        n < REDUCTION_FULL_MOVES || node->depth < REDUCTION_MIN_DEPTH ||
        tree_is_passed_push(m, node->b)) {
        return false;
    }
    if (*before_first_quiet && move_tactical(m, node->b)) {
        return false;
    }
    *before_first_quiet = false;
    return node->kind != KIND_PV || n >= REDUCTION_FULL_MOVES_PV;
}

// The search of one move, made on the board: the node's window for every move outside the PV
// and for the first move of a PV node, the null window with its re-search for a later one; and
// a reduced move that fails high once more at its full depth.
[[gnu::always_inline]] inline int32_t tree_search_move(const tree_node *node, int32_t kind,
                                                       int32_t current_alpha, bool first,
                                                       int32_t nd, bool reduced, bool flag,
                                                       move_line *child_line) {
    board *b = node->b;
    const int32_t height = node->height + 1;
    int32_t v;
    if (node->kind != KIND_PV || first) {
        v = -tree_search(b, -node->beta, -current_alpha, nd, height, child_line, -kind, flag,
                         node->thread);
    } else {
        v = tree_search_later_pv_move(b, current_alpha, node->beta, nd, height, child_line, flag,
                                      node->thread, nullptr);
    }
    if (reduced && v >= node->beta) {
        v = -tree_search(b, -node->beta, -current_alpha, nd + 1, height, child_line, -kind, flag,
                         node->thread);
    }
    return v;
}

// A searched move's score: a new best takes the line; one above alpha raises it, or at beta
// ends the loop (true) with the move rewarded at once.
[[gnu::always_inline]] inline bool tree_take_score(const tree_node *node, move_code m, int32_t v,
                                                   const move_line *child_line,
                                                   int32_t *current_alpha, node_result *result) {
    if (v <= result->best_score) {
        return false;
    }
    line_prepend(node->line, m, child_line);
    result->best_score = v;
    if (v <= *current_alpha) {
        return false;
    }
    result->best_move = m;
    if (v >= node->beta) {
        order_reward_quiet_move(m, node->b, node->depth, node->height, node->thread);
        result->rewarded = true;
        return true;
    }
    *current_alpha = v;
    return false;
}

// The move loop: each move from the picker gets its child depth (extensions), may be skipped by
// history or futility pruning, may be reduced, and is searched.
[[gnu::always_inline]] inline void tree_move_loop(const tree_node *node, const check_record *checks,
                                                  move_code table_move, move_line *child_line,
                                                  node_result *result) {
    board *b = node->b;
    const int32_t depth = node->depth;
    const int32_t thread = node->thread;
    move_picker picker;
    order_picker_start(&picker, b, checks, node->height, table_move, thread);
    const bool single_reply = node->in_check && picker.moves.count == 1;
    int32_t kind = node->kind;
    int32_t current_alpha = node->alpha;
    futility_estimate futility = {false, 0, 0};
    bool before_first_quiet = true;
    int32_t &n = result->searched_count;
    for (move_code m = order_picker_next(&picker, thread); m != MOVE_NONE;
         m = order_picker_next(&picker, thread)) {
        // A child that probes the table (any but the quiescence search) finds its entry
        // on the way by the time the pruning tests and the make below are done.
        if (depth >= 2) {
            ttable_prefetch(&shared_ttable, makemove_key_hint(b, m));
        }
        bool flag;
        int32_t nd = tree_next_depth(depth, m, b, single_reply, node->kind == KIND_PV,
                                     node->capture_extended, &flag);
        if (tree_history_prunes(node, m, nd, n, picker.history_ratio) ||
            tree_futility_prunes(node, m, nd, n, current_alpha, &futility, result)) {
            continue;
        }
        const bool reduced = tree_reduces(node, m, nd, n, &before_first_quiet);
        if (reduced) {
            nd -= 1;
        }
        undo_record undo;
        makemove_apply(b, m, &undo);
        const int32_t v =
            tree_search_move(node, kind, current_alpha, result->best_score == SCORE_UNSET, nd,
                             reduced, flag, child_line);
        makemove_revert(b, m, &undo);
        result->searched[n++] = m;
        if (tree_take_score(node, m, v, child_line, &current_alpha, result)) {
            break;
        }
        if (kind == KIND_EXPECT_CUT) {
            kind = KIND_EXPECT_ALL;
        }
    }
}

// The end of the node: no move searched means mate or stalemate, which is not stored.
// Otherwise the best move gets its killer and history credit, a quiet move that failed high
// its hit (and each move searched before it a try), and the table the score with its bound.
[[gnu::always_inline]] inline int32_t tree_node_end(const tree_node *node,
                                                    const node_result *result) {
    board *b = node->b;
    if (result->best_score == SCORE_UNSET) {
        return node->in_check ? node->height - SCORE_LIMIT : 0;
    }
    if (result->best_move != MOVE_NONE && !result->rewarded) {
        order_reward_quiet_move(result->best_move, b, node->depth, node->height, node->thread);
    }
    if (result->best_score >= node->beta && result->best_move != MOVE_NONE &&
        !move_tactical(result->best_move, b)) {
        for (int32_t i = 0; i < result->searched_count - 1; i++) {
            history_count_miss(result->searched[i], b, node->thread);
        }
        history_count_hit(result->best_move, b, node->thread);
    }
    const int32_t bound = result->best_score >= node->beta   ? BOUND_LOWER
                          : result->best_score > node->alpha ? BOUND_EXACT
                                                             : BOUND_UPPER;
    ttable_store(&shared_ttable, b->position_key, result->best_move, node->depth, bound,
                 score_to_table(result->best_score, node->height));
    return result->best_score;
}

} // namespace

int32_t tree_search(board *b, int32_t alpha, int32_t beta, int32_t depth, int32_t height,
                    move_line *line, int32_t node_kind, bool capture_extended, int32_t thread) {
    QUON_CHECK(score_window_valid(alpha, beta));
    QUON_CHECK(search_height_valid(height));
    QUON_CHECK(search_depth_valid(depth));
    if (depth <= 0) {
        // The frontier: a PV frontier tries quiet checks one quiescence ply longer.
        const int32_t plies = current_settings.qsearch_check_plies;
        qsearch_check_floor[thread].value = node_kind == KIND_PV ? -plies : 1 - plies;
        return tree_quiesce_node(b, alpha, beta, 0, height, line, thread);
    }

    ttable_prefetch(&shared_ttable, b->position_key);
    tree_count_node(height, line, thread);
    if (board_draw_by_rule(b) || endgame_known_draw(b, thread)) {
        return 0;
    }
    int32_t score;
    if (tree_mate_distance_prune(b, &alpha, &beta, height, &score)) {
        return score;
    }
    move_code table_move;
    if (tree_table_cutoff(b, alpha, beta, depth, height, node_kind, &table_move, &score)) {
        return score;
    }
    if (height > TREE_HEIGHT_SEARCHED) {
        return eval_position(b, alpha, beta, thread);
    }

    check_record checks;
    attack_find_checkers(&checks, b);
    QUON_CHECK(attack_checkers_valid(&checks));
    const tree_node node = {.b = b,
                            .alpha = alpha,
                            .beta = beta,
                            .depth = depth,
                            .height = height,
                            .kind = node_kind,
                            .capture_extended = capture_extended,
                            .in_check = checks.checker_count > 0,
                            .line = line,
                            .thread = thread};
    node_result result;
    result.best_score = SCORE_UNSET;
    result.best_move = MOVE_NONE;
    result.rewarded = false;
    result.searched_count = 0;
    move_line child_line;

    // Outside the PV the node may end before its moves: by razoring, or by the null move.
    bool null_move_cut = false;
    if (node_kind != KIND_PV) {
        if (depth == RAZOR_DEPTH) {
            if (tree_razor(&node, &score)) {
                return score;
            }
        } else {
            null_move_cut = tree_null_move_cuts(&node, table_move, &child_line, &result);
        }
    }
    if (!null_move_cut) {
        if (node_kind == KIND_PV && depth >= IID_MIN_DEPTH && table_move == MOVE_NONE) {
            table_move = tree_iid_move(&node, &child_line);
        }
        tree_move_loop(&node, &checks, table_move, &child_line, &result);
    }
    return tree_node_end(&node, &result);
}
