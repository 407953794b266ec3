#include "search/report.h"

#include <cinttypes>
#include <csetjmp>

#include "board/move.h"
#include "platform/console.h"
#include "search/records.h"
#include "search/score.h"
#include "search/ttable.h"

static search_input_hook input_hook = nullptr;

void search_install_input_hook(search_input_hook hook) {
    input_hook = hook;
}

void search_refresh_stats(int32_t thread) {
    thread_progress *progress = &progress_by_thread[thread];
    progress->elapsed = stopwatch_real_seconds(&progress->clock);
    const int64_t nodes = progress->nodes.load(std::memory_order_relaxed);
    progress->nodes_per_second.store(
        progress->elapsed >= 1.0 ? static_cast<double>(nodes) / progress->elapsed : 0.0,
        std::memory_order_relaxed);
    progress->cpu_share = stopwatch_cpu_share(&progress->clock);
}

int64_t search_total_nodes() {
    int64_t total = 0;
    for (int32_t t = 0; t < active_threads; t++) {
        total += progress_by_thread[t].nodes.load(std::memory_order_relaxed);
    }
    return total;
}

double search_total_speed() {
    double total = 0.0;
    for (int32_t t = 0; t < active_threads; t++) {
        total += progress_by_thread[t].nodes_per_second.load(std::memory_order_relaxed);
    }
    return total;
}

void search_write_time_line() {
    const thread_progress *main_progress = &progress_by_thread[0];
    output_line("info time %.0f nodes %" PRId64 " nps %.0f cpuload %.0f",
                main_progress->elapsed * 1000.0, search_total_nodes(), search_total_speed(),
                main_progress->cpu_share * 1000.0);
}

// Leaves the thread's search for its abort point. Every frame between here and there holds
// only trivially destructible locals and no lock.
[[noreturn]] static void search_abandon(int32_t thread) {
    std::longjmp(thread_controls[thread].abort_point, 1);
}

void search_poll(int32_t thread) {
    thread_control *control = &thread_controls[thread];
    if (thread > 0) {
        if (control->stop_requested.load(std::memory_order_acquire)) {
            search_abandon(thread);
        }
        return;
    }
    search_refresh_stats(0);
    const double elapsed = progress_by_thread[0].elapsed;
    if (elapsed >= control->last_info_time + 1.0) {
        control->last_info_time = elapsed;
        search_write_time_line();
        ttable_report_fill(&shared_ttable);
    }
    if (input_hook != nullptr) {
        input_hook();
    }
    root_state *root = &root_states[0];
    const search_request *request = &current_request;
    if (request->limits.has_depth_limit && root->iteration_depth > request->limits.max_depth) {
        root->limit_reached = true;
    }
    if (request->limits.has_time_limit && elapsed >= request->limits.hard_seconds) {
        root->limit_reached = true;
    }
    if (request->limits.has_time_limit && elapsed >= request->limits.soft_seconds &&
        !root->score_fell && !root->score_fell_before && root->current_index == 0) {
        root->limit_reached = true;
    }
    if (control->may_stop) {
        if (control->stop_requested.load(std::memory_order_acquire) ||
            (root->limit_reached && !request->ignore_limits.load(std::memory_order_acquire))) {
            search_abandon(0);
        }
    }
}

// The report formats by bound kind and by whether the score is a mate.
static const char *search_line_format(int32_t bound, bool mate) {
    switch (bound) {
    case BOUND_LOWER:
        return mate ? "info multipv %d depth %d seldepth %d score mate %d lowerbound time %.0f "
                      "nodes %" PRId64 " pv %s"
                    : "info multipv %d depth %d seldepth %d score cp %d lowerbound time %.0f "
                      "nodes %" PRId64 " pv %s";
    case BOUND_UPPER:
        return mate ? "info multipv %d depth %d seldepth %d score mate %d upperbound time %.0f "
                      "nodes %" PRId64 " pv %s"
                    : "info multipv %d depth %d seldepth %d score cp %d upperbound time %.0f "
                      "nodes %" PRId64 " pv %s";
    default:
        return mate ? "info multipv %d depth %d seldepth %d score mate %d time %.0f nodes %" PRId64
                      " pv %s"
                    : "info multipv %d depth %d seldepth %d score cp %d time %.0f nodes %" PRId64
                      " pv %s";
    }
}

// Whether the line just written may enter the report list. A first-slot line, from any thread,
// must beat the first reported line: deeper, or as deep and scoring higher. Only thread 0
// searches the later slots; each of them is measured against its own place, since workers run
// ahead on the first slot alone and would otherwise shut the later places for good.
static bool search_line_passes(int32_t thread, int32_t pv) {
    if (pv > 0) {
        return best_lines[thread][pv].searched_depth >= reported_lines[pv].searched_depth;
    }
    const best_line *first = &best_lines[thread][0];
    const reported_line *top = &reported_lines[0];
    return first->searched_depth > top->searched_depth ||
           (first->searched_depth == top->searched_depth && first->score > top->score);
}

static void search_insert_line(int32_t thread, int32_t pv, const best_line *line) {
    int32_t place = pv;
    if (pv > 0) {
        for (int32_t b = 0; b < pv; b++) {
            if (reported_lines[b].score < line->score) {
                place = b;
                break;
            }
        }
        for (int32_t b = pv; b > place; b--) {
            reported_lines[b] = reported_lines[b - 1];
        }
    }
    const thread_progress *progress = &progress_by_thread[thread];
    reported_line *entry = &reported_lines[place];
    entry->mate_moves = score_mate_moves(line->score);
    entry->searched_depth = line->searched_depth;
    entry->max_height = progress->max_height;
    entry->score = line->score;
    entry->milliseconds = progress->elapsed * 1000.0;
    entry->nodes = progress->nodes.load(std::memory_order_relaxed);
    line_write_text(&line->moves, entry->line_text, LINE_TEXT_SIZE);
}

static void search_print_lines(int32_t bound) {
    for (int32_t place = 0; place <= current_request.last_pv_index; place++) {
        const reported_line *entry = &reported_lines[place];
        // A place no line has reached yet has nothing to show.
        if (entry->searched_depth == 0) {
            continue;
        }
        const bool mate = entry->mate_moves != 0;
        output_line(search_line_format(bound, mate), place + 1, entry->searched_depth,
                    entry->max_height, mate ? entry->mate_moves : entry->score, entry->milliseconds,
                    entry->nodes, entry->line_text);
    }
}

void search_publish_line(int32_t thread) {
    const int32_t pv = progress_by_thread[thread].pv_index;
    const best_line *line = &best_lines[thread][pv];
    search_refresh_stats(thread);
    output_lock_acquire();
    if (search_line_passes(thread, pv)) {
        search_insert_line(thread, pv, line);
        if (line->searched_depth > 1 ||
            (line->searched_depth == 1 && pv == current_request.last_pv_index)) {
            search_print_lines(line->bound);
        }
    }
    if (thread == 0) {
        root_state *root = &root_states[0];
        const best_line *own = &best_lines[0][pv];
        if (own->searched_depth > 1) {
            if (own->score <= root->previous_score - 50) {
                root->score_fell = true;
                root->obvious_move = false;
                root->limit_reached = false;
            } else {
                root->score_fell = false;
            }
        }
    }
    output_lock_release();
}

void search_report_root_move(int32_t thread) {
    if (thread > 0) {
        return;
    }
    search_refresh_stats(0);
    const root_state *root = &root_states[0];
    if (progress_by_thread[0].elapsed >= 1.0) {
        char text[256];
        move_write_text(static_cast<move_code>(root->current_move), text, sizeof text);
        output_line("info currmove %s currmovenumber %d", text, root->current_index + 1);
    }
}
