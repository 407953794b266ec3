/*
 * Searches the root moves of one thread for one MultiPV slot at a time and carries their order
 * from one call to the next. tree_prepare comes first: it sets the thread's check floor and gives
 * the list its first order. Each tree_search_root call then sorts the list by the values it found.
 * Improvements go into the thread's best_lines slot and are published at once, and the finished
 * line returns to the shared table as move hints.
 */
#include "search/root.h"

#include "board/makemove.h"
#include "board/rules.h"
#include "platform/check.h"
#include "search/order.h"
#include "search/records.h"
#include "search/report.h"
#include "search/score.h"
#include "search/settings.h"
#include "search/tree.h"
#include "search/ttable.h"

void tree_prepare(move_list *root_moves, board *b, int32_t thread) {
    QUON_CHECK(movelist_valid(root_moves));
    settings_start_thread(thread);
    // A fixed first order, whatever order the generator gave.
    movelist_set_order_values(root_moves);
    movelist_sort(root_moves);
    move_code table_move = MOVE_NONE;
    int32_t depth;
    int32_t bound;
    int32_t score;
    ttable_probe(&shared_ttable, b->position_key, &table_move, &depth, &bound, &score);
    order_score_list(root_moves, b, 0, table_move, thread);
    movelist_sort(root_moves);
}

static bool root_move_taken_by_earlier_slot(move_code m, int32_t slot, int32_t thread) {
    for (int32_t s = 0; s < slot; s++) {
        if (best_lines[thread][s].moves.moves[0] == m) {
            return true;
        }
    }
    return false;
}

// A root move that fails high on the null window is a new candidate for best: the driver must not
// stop on the old one while its re-search runs.
static void root_note_new_candidate(int32_t thread) {
    root_state *root = &root_states[thread];
    root->best_changed = true;
    root->obvious_move = false;
    root->limit_reached = false;
    search_report_root_move(thread);
}

int32_t tree_search_root(move_list *root_moves, board *b, int32_t depth, bool full_window,
                         int32_t thread) {
    QUON_CHECK(movelist_valid(root_moves));
    search_count_node(thread);
    // The root only counts down; tree_count_node polls once the count is at or below zero.
    thread_controls[thread].nodes_to_poll -= 1;
    const int32_t slot = progress_by_thread[thread].pv_index;
    if (slot == 0) {
        // Later slots do not reset the values, so a move they skip is still sorted by the value an
        // earlier slot gave it.
        for (int32_t i = 0; i < root_moves->count; i++) {
            root_moves->values[i] = SCORE_UNSET;
        }
    }
    root_state *root = &root_states[thread];
    best_line *best = &best_lines[thread][slot];
    int32_t best_score = SCORE_UNSET;
    int32_t alpha = -SCORE_LIMIT;
    const bool in_check = board_in_check(b);
    move_line child_line;
    for (int32_t i = 0; i < root_moves->count; i++) {
        const move_code m = root_moves->moves[i];
        if (slot > 0 && root_move_taken_by_earlier_slot(m, slot, thread)) {
            continue;
        }
        root->iteration_depth = depth;
        root->current_move = m;
        root->current_index = i;
        search_report_root_move(thread);
        const bool single_reply = in_check && root_moves->count == 1;
        bool flag;
        const int32_t nd = tree_next_depth(depth, m, b, single_reply, true, false, &flag);
        undo_record undo;
        makemove_apply(b, m, &undo);
        const int32_t v =
            full_window || best_score == SCORE_UNSET
                ? -tree_search(b, -SCORE_LIMIT, -alpha, nd, 1, &child_line, KIND_PV, flag, thread)
                : tree_search_later_pv_move(b, alpha, SCORE_LIMIT, nd, 1, &child_line, flag, thread,
                                            root_note_new_candidate);
        makemove_revert(b, m, &undo);
        QUON_CHECK(board_valid(b));
        // Must come before alpha is raised, or a new best would fail its own test. A move at or
        // below alpha gets the floor value: with alpha 40, a score of 25 is stored as -30000 and a
        // score of 55 as 55.
        root_moves->values[i] = static_cast<int16_t>(v > alpha ? v : -SCORE_LIMIT);
        if (v > best_score) {
            if (v > alpha) {
                best->first_move = m;
                best->score = v;
                best->bound = BOUND_EXACT;
                best->searched_depth = depth;
                line_prepend(&best->moves, m, &child_line);
                // The slot must be complete here, since publishing reads it. A later poll may jump
                // out of this loop, and the line is then already reported.
                search_publish_line(thread);
                best_score = v;
                if (!full_window) {
                    alpha = v;
                }
            } else {
                best_score = v;
            }
        }
    }
    movelist_sort(root_moves);
    // False for SCORE_UNSET, when no move was searched, and for -30000, when none rose above
    // alpha: this call then wrote no line to seed.
    if (best_score >= -(SCORE_LIMIT - 1) && best_score <= SCORE_LIMIT - 1) {
        QUON_CHECK(line_valid(&best->moves));
        tree_seed_line(&best->moves, b);
    }
    QUON_CHECK(board_valid(b));
    return best_score;
}

int32_t tree_search_root_entry(move_list *root_moves, board *b, int32_t depth, bool full_window,
                               int32_t thread) {
    return tree_search_root(root_moves, b, depth, full_window, thread);
}

// Recursion plays the line to its end and stores on the way back, so the line must end in
// MOVE_NONE or MOVE_NULL.
static void tree_seed_moves(const move_code *moves, board *b) {
    const move_code m = moves[0];
    if (m == MOVE_NONE || m == MOVE_NULL) {
        return;
    }
    undo_record undo;
    makemove_apply(b, m, &undo);
    tree_seed_moves(moves + 1, b);
    makemove_revert(b, m, &undo);
    // Stored after the revert, so that the key belongs to the position the move is played from.
    // BOUND_NONE keeps tree_table_cutoff from using the score.
    ttable_store(&shared_ttable, b->position_key, m, TTABLE_DEPTH_HINT, BOUND_NONE, -SCORE_LIMIT);
}

void tree_seed_line(const move_line *line, board *b) {
    tree_seed_moves(line->moves, b);
}
