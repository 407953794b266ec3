/*
 * Defines the storage behind the search's global records, returns it to a blank state between
 * searches, and holds the range checks for depth and height.
 */
#include "search/records.h"

#include <cstring>

int32_t active_threads = 1;
search_request current_request;
thread_control thread_controls[thread_cap];
thread_progress progress_by_thread[thread_cap];
root_state root_states[thread_cap];
best_line best_lines[thread_cap][MULTIPV_SLOTS];
reported_line reported_lines[MULTIPV_SLOTS];

static void search_clear_best_line(best_line *line) {
    line->first_move = MOVE_NONE;
    line->score = 0;
    line->bound = 0;
    line->searched_depth = 0;
    line->moves.moves[0] = MOVE_NONE;
}

// Many fields written here are plain, not atomic, so no search thread may be running meanwhile.
// Boards, root move lists, clocks and pv_index keep their values.
void search_reset() {
    search_request *request = &current_request;
    request->ignore_limits.store(false, std::memory_order_release);
    // Value-initialised limits have both has_ flags false, so search_poll sets no limit_reached
    // until new limits are stored.
    request->limits = search_limits{};
    for (int32_t t = 0; t < active_threads; t++) {
        thread_control *control = &thread_controls[t];
        // While this is false, search_poll on thread 0 never jumps to abort_point, even if a stop
        // is requested.
        control->may_stop = false;
        control->stop_requested.store(false, std::memory_order_release);
        control->search_done.store(false, std::memory_order_release);
        control->thread_ended.store(false, std::memory_order_release);
        control->nodes_to_poll = POLL_INTERVAL_NODES;
        control->poll_interval = POLL_INTERVAL_NODES;
        control->last_info_time = 0.0;

        thread_progress *progress = &progress_by_thread[t];
        progress->max_height = 0;
        progress->nodes.store(0, std::memory_order_relaxed);
        progress->elapsed = 0.0;
        progress->cpu_share = 0.0;

        root_state *root = &root_states[t];
        root->iteration_depth = 0;
        root->current_move = MOVE_NONE;
        root->current_index = 0;
        root->previous_score = 0;
        // Either score_fell flag left true would keep search_poll from applying the soft time
        // limit.
        root->score_fell = false;
        root->score_fell_before = false;
        root->best_changed = false;
        root->obvious_move = false;
        root->limit_reached = false;

        // Every slot, not only the one pv_index names: a stale move from an earlier position
        // must never be answered.
        for (int32_t slot = 0; slot < MULTIPV_SLOTS; slot++) {
            search_clear_best_line(&best_lines[t][slot]);
        }
    }
}

// Negative depths down to -127 pass too; the top is 63.
bool search_depth_valid(int32_t depth) {
    return depth >= -127 && depth <= ITERATION_LIMIT;
}

// Accepts 0 to 255, so a valid height can index an array of HEIGHT_LIMIT entries.
bool search_height_valid(int32_t height) {
    return height >= 0 && height < HEIGHT_LIMIT;
}
