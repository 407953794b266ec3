#include "search/driver.h"

#include "board/evasion.h"
#include "book/book.h"
#include "platform/console.h"
#include "platform/options.h"
#include "search/order.h"
#include "search/records.h"
#include "search/report.h"
#include "search/root.h"
#include "search/score.h"
#include "search/settings.h"
#include "search/threads.h"
#include "search/ttable.h"

#include <csetjmp>

// The book's answer, published as a one-move line of depth 1. The book starts no search, so
// thread 0's stopwatch restarts here and the answer shows its own time.
static bool search_answer_from_book() {
    const move_code move = book_pick_move(&current_request.root_board);
    if (move == MOVE_NONE) {
        return false;
    }
    thread_progress *progress = &progress_by_thread[0];
    stopwatch_reset(&progress->clock);
    stopwatch_start(&progress->clock);
    best_line *line = &best_lines[0][0];
    line->first_move = move;
    line->score = 1;
    line->bound = BOUND_EXACT;
    line->searched_depth = 1;
    line->moves.moves[0] = move;
    line->moves.moves[1] = MOVE_NONE;
    search_publish_line(0);
    return true;
}

void search_run() {
    search_request *request = &current_request;
    search_clear_report();
    request->last_pv_index = option_int_clamped("MultiPV", 1, MULTIPV_SLOTS) - 1;
    for (int32_t t = 0; t < active_threads; t++) {
        progress_by_thread[t].pv_index = 0;
    }
    if (option_flag("OwnBook") && !request->ignore_limits.load(std::memory_order_acquire) &&
        search_answer_from_book()) {
        return;
    }
    movegen_legal_moves(&request->root_moves, &request->root_board);
    if (request->last_pv_index >= request->root_moves.count) {
        request->last_pv_index = request->root_moves.count - 1;
    }
    if (request->root_moves.count < 2) {
        request->limits.has_depth_limit = true;
        request->limits.max_depth = 4;
    }
    ttable_new_search(&shared_ttable);
    // Once, before any thread reads them.
    settings_read();
    thread_wake_workers();
    search_iterate(0);
    for (int32_t t = 1; t < active_threads; t++) {
        thread_controls[t].stop_requested.store(true, std::memory_order_release);
    }
    for (int32_t t = 1; t < active_threads;) {
        if (thread_controls[t].search_done.load(std::memory_order_acquire)) {
            t++;
        }
    }
    search_show_final_report();
}

// The time rules come in three places: here, between two root searches of thread 0; inside a
// root search, in search_poll (the hard limit, and the soft limit while the first root move is
// searched); and at publishing, in search_publish_line, where a falling score stretches the soft
// limit and takes back a limit already reached.

// A search whose best move stands this far above the second after depth 1 is obvious.
constexpr int32_t SEARCH_OBVIOUS_MARGIN = 150;
// The shares of the soft limit after which an obvious move, or a root search that changed
// neither its best move nor its score much, ends the search.
constexpr double SEARCH_OBVIOUS_SHARE = 0.2;
constexpr double SEARCH_STABLE_SHARE = 0.6;

bool search_move_obvious(const move_list *root_moves) {
    return root_moves->count > 1 &&
           root_moves->values[0] - root_moves->values[1] >= SEARCH_OBVIOUS_MARGIN;
}

void search_apply_time_rules(root_state *root) {
    const search_request *request = &current_request;
    if (!request->limits.has_time_limit) {
        return;
    }
    const double elapsed = progress_by_thread[0].elapsed;
    const double soft = request->limits.soft_seconds;
    if (elapsed >= soft && !root->score_fell_before) {
        root->limit_reached = true;
    }
    if (elapsed >= SEARCH_OBVIOUS_SHARE * soft && root->obvious_move) {
        root->limit_reached = true;
    }
    if (elapsed >= SEARCH_STABLE_SHARE * soft && !root->score_fell_before && !root->best_changed) {
        root->limit_reached = true;
    }
}

static void search_iterate_main() {
    search_request *request = &current_request;
    thread_control *control = &thread_controls[0];
    thread_progress *progress = &progress_by_thread[0];
    root_state *root = &root_states[0];
    for (int32_t depth = 1; depth <= ITERATION_LIMIT; depth++) {
        for (progress->pv_index = 0; progress->pv_index <= request->last_pv_index;
             progress->pv_index++) {
            const int32_t pv = progress->pv_index;
            if (pv == 0) {
                output_line("info depth %d", depth);
            }
            root->score_fell = false;
            root->best_changed = false;
            board_duplicate(&progress->work_board, &request->root_board);
            tree_search_root_entry(&root->root_moves, &progress->work_board, depth, depth == 1, 0);
            search_refresh_stats(0);
            if (pv == request->last_pv_index) {
                search_write_depth_line(depth);
            }
            control->may_stop = true;
            if (depth == 1) {
                if (search_move_obvious(&root->root_moves)) {
                    root->obvious_move = true;
                }
            } else {
                root->score_fell_before = root->score_fell;
                root->score_fell = false;
            }
            root->previous_score = best_lines[0][0].score;
            if (request->limits.has_depth_limit && pv >= request->last_pv_index &&
                depth >= request->limits.max_depth) {
                root->limit_reached = true;
            }
            search_apply_time_rules(root);
            if (control->stop_requested.load(std::memory_order_acquire)) {
                return;
            }
            if (root->limit_reached && !request->ignore_limits.load(std::memory_order_acquire)) {
                return;
            }
        }
    }
}

static void search_iterate_worker(int32_t thread) {
    thread_progress *progress = &progress_by_thread[thread];
    root_state *root = &root_states[thread];
    for (int32_t depth = 1; depth <= ITERATION_LIMIT; depth++) {
        thread_controls[thread].may_stop = true;
        board_duplicate(&progress->work_board, &current_request.root_board);
        tree_search_root_entry(&root->root_moves, &progress->work_board, depth, depth == 1, thread);
        search_refresh_stats(thread);
    }
}

void search_iterate(int32_t thread) {
    thread_progress *progress = &progress_by_thread[thread];
    // The search below holds only trivially destructible locals and no lock, so a jump back
    // here leaves nothing to undo; the work board is copied afresh before every root search.
    if (setjmp(thread_controls[thread].abort_point) != 0) {
        search_refresh_stats(thread);
        return;
    }
    root_state *root = &root_states[thread];
    movelist_copy(&root->root_moves, &current_request.root_moves);
    board_duplicate(&progress->work_board, &current_request.root_board);
    stopwatch_reset(&progress->clock);
    stopwatch_start(&progress->clock);
    order_thread_reset(thread);
    tree_prepare(&root->root_moves, &progress->work_board, thread);
    if (thread == 0) {
        search_iterate_main();
    } else {
        search_iterate_worker(thread);
    }
}
