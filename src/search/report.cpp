#include "search/report.h"

#include "board/move.h"
#include "platform/console.h"
#include "search/records.h"
#include "search/score.h"
#include "search/ttable.h"

#include <cinttypes>
#include <cmath>
#include <csetjmp>

static search_input_hook input_hook = nullptr;

void search_install_input_hook(search_input_hook hook) {
    input_hook = hook;
}

void search_refresh_stats(int32_t thread) {
    thread_progress *progress = &progress_by_thread[thread];
    progress->elapsed = stopwatch_real_seconds(&progress->clock);
    progress->cpu_share = stopwatch_cpu_share(&progress->clock);
}

int64_t search_total_nodes() {
    int64_t total = 0;
    for (int32_t t = 0; t < active_threads; t++) {
        total += progress_by_thread[t].nodes.load(std::memory_order_relaxed);
    }
    return total;
}

// A line's time in whole milliseconds, and its speed worked out from that same figure: the
// nodes and time printed on a line then give the nps printed beside them, from the first
// millisecond on and summed over every thread.
static double search_shown_milliseconds(double seconds) {
    return std::nearbyint(seconds * 1000.0);
}

static double search_shown_speed(int64_t nodes, double milliseconds) {
    return milliseconds > 0.0 ? static_cast<double>(nodes) * 1000.0 / milliseconds : 0.0;
}

void search_write_time_line() {
    const thread_progress *main_progress = &progress_by_thread[0];
    const double milliseconds = search_shown_milliseconds(main_progress->elapsed);
    const int64_t nodes = search_total_nodes();
    output_line("info time %.0f nodes %" PRId64 " nps %.0f cpuload %.0f", milliseconds, nodes,
                search_shown_speed(nodes, milliseconds), main_progress->cpu_share * 1000.0);
}

void search_write_depth_line(int32_t depth) {
    const thread_progress *main_progress = &progress_by_thread[0];
    const double milliseconds = search_shown_milliseconds(main_progress->elapsed);
    const int64_t nodes = search_total_nodes();
    output_line("info depth %d seldepth %d time %.0f nodes %" PRId64 " nps %.0f", depth,
                main_progress->max_height, milliseconds, nodes,
                search_shown_speed(nodes, milliseconds));
}

// Leaves the thread's search for its abort point. Every frame between here and there holds
// only trivially destructible locals and no lock.
[[noreturn]] static void search_abandon(int32_t thread) {
    std::longjmp(thread_controls[thread].abort_point, 1);
}

// The once-a-second lines: the time line with the table's fill, and "currmove" from the first
// second of a search on.
constexpr double REPORT_INTERVAL_SECONDS = 1.0;
// A root search whose score falls this far below the one before stretches the soft limit.
constexpr int32_t REPORT_SCORE_FALL = 50;

// The time rules inside a root search; the others are applied between two root searches
// (search_apply_time_rules in the driver) and at publishing (search_publish_line below).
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
    if (elapsed >= control->last_info_time + REPORT_INTERVAL_SECONDS) {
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

// Whether the list has changed since it was last printed, and the bound of the line entered
// last; under the output lock, like the list.
static bool report_unshown = false;
static int32_t report_bound = BOUND_EXACT;

static void search_clear_reported_line(reported_line *entry) {
    entry->mate_moves = 0;
    entry->searched_depth = 0;
    entry->max_height = 0;
    entry->score = 0;
    entry->milliseconds = 0.0;
    entry->nodes = 0;
    entry->first_move = MOVE_NONE;
    entry->ponder_move = MOVE_NONE;
    entry->line_text[0] = '\0';
}

void search_clear_report() {
    output_lock_acquire();
    for (reported_line &entry : reported_lines) {
        search_clear_reported_line(&entry);
    }
    report_unshown = false;
    report_bound = BOUND_EXACT;
    output_lock_release();
}

// The place a line takes, with the lines around it moved to make room. A first-slot line takes
// the first place; a later slot's line goes above the first line it outscores, or to its own
// place. The list shows each move once: a line of the same first move already there (of an
// earlier depth, or a worker's) is the one given up; otherwise the shallowest line goes, the
// lowest placed of them on a tie, so that workers running ahead on the first slot never push out
// a line of the depth under way while a stale one stays. The lines between the place given up
// and the new line's place move by one towards the place given up.
static int32_t search_make_room(int32_t pv, const best_line *line) {
    int32_t place = pv;
    for (int32_t b = 0; b < pv; b++) {
        // An empty place ranks below every line, so that the list never has a gap.
        if (reported_lines[b].searched_depth == 0 || reported_lines[b].score < line->score) {
            place = b;
            break;
        }
    }
    const int32_t last = current_request.last_pv_index;
    int32_t given_up = last;
    for (int32_t b = last; b >= 0; b--) {
        if (reported_lines[b].first_move == line->first_move) {
            given_up = b;
            break;
        }
        if (reported_lines[b].searched_depth < reported_lines[given_up].searched_depth) {
            given_up = b;
        }
    }
    if (given_up < place) {
        for (int32_t b = given_up; b < place - 1; b++) {
            reported_lines[b] = reported_lines[b + 1];
        }
        return place - 1;
    }
    for (int32_t b = given_up; b > place; b--) {
        reported_lines[b] = reported_lines[b - 1];
    }
    return place;
}

static void search_fill_entry(reported_line *entry, int32_t thread, const best_line *line) {
    const thread_progress *progress = &progress_by_thread[thread];
    entry->mate_moves = score_mate_moves(line->score);
    entry->searched_depth = line->searched_depth;
    entry->max_height = progress->max_height;
    entry->score = line->score;
    entry->milliseconds = progress->elapsed * 1000.0;
    entry->nodes = progress->nodes.load(std::memory_order_relaxed);
    entry->first_move = static_cast<move_code>(line->first_move);
    const move_code reply = line->moves.moves[1];
    const bool has_reply = line->moves.moves[0] == entry->first_move && move_valid(reply);
    entry->ponder_move = has_reply ? reply : static_cast<move_code>(MOVE_NONE);
    line_write_text(&line->moves, entry->line_text, LINE_TEXT_SIZE);
}

// A first-slot line that does not lead the list (a worker is ahead, or a later slot of thread 0
// scored higher) still serves as an alternative, so that no place stays on an old depth for
// want of a line that only the first slot finds: it takes the later place of its move's older
// line, or else the first empty place, or else the place of the shallowest line (the lowest
// placed of them), when the line there is shallower than itself. True when it took a place.
static bool search_enter_alternative(int32_t thread, const best_line *line) {
    if (reported_lines[0].first_move == line->first_move) {
        return false; // the first place holds this move's better line
    }
    int32_t taken = 0;
    int32_t empty = 0;
    for (int32_t place = 1; place <= current_request.last_pv_index; place++) {
        const reported_line *entry = &reported_lines[place];
        if (entry->first_move == line->first_move) {
            taken = place;
            empty = 0;
            break;
        }
        if (entry->searched_depth == 0) {
            if (empty == 0) {
                empty = place;
            }
        } else if (taken == 0 || entry->searched_depth <= reported_lines[taken].searched_depth) {
            taken = place;
        }
    }
    if (empty != 0) {
        taken = empty;
    }
    if (taken == 0 || reported_lines[taken].searched_depth >= line->searched_depth) {
        return false;
    }
    search_fill_entry(&reported_lines[taken], thread, line);
    return true;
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
    report_unshown = false;
}

void search_publish_line(int32_t thread) {
    const int32_t pv = progress_by_thread[thread].pv_index;
    const best_line *line = &best_lines[thread][pv];
    search_refresh_stats(thread);
    output_lock_acquire();
    bool entered = false;
    if (search_line_passes(thread, pv)) {
        search_fill_entry(&reported_lines[search_make_room(pv, line)], thread, line);
        entered = true;
    } else if (pv == 0) {
        entered = search_enter_alternative(thread, line);
    }
    if (entered) {
        report_bound = line->bound;
        if (line->searched_depth > 1 ||
            (line->searched_depth == 1 && pv == current_request.last_pv_index)) {
            search_print_lines(line->bound);
        } else {
            report_unshown = true;
        }
    }
    // The time rule of publishing (the others are in search_poll and between root searches):
    // a fall of thread 0's score keeps the search going past the soft limit.
    if (thread == 0) {
        root_state *root = &root_states[0];
        const best_line *own = &best_lines[0][pv];
        if (own->searched_depth > 1) {
            if (own->score <= root->previous_score - REPORT_SCORE_FALL) {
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

void search_show_final_report() {
    output_lock_acquire();
    if (report_unshown) {
        search_print_lines(report_bound);
    }
    output_lock_release();
}

void search_reported_moves(move_code *best, move_code *ponder) {
    output_lock_acquire();
    *best = reported_lines[0].first_move;
    *ponder = reported_lines[0].ponder_move;
    output_lock_release();
}

void search_report_root_move(int32_t thread) {
    if (thread > 0) {
        return;
    }
    search_refresh_stats(0);
    const root_state *root = &root_states[0];
    if (progress_by_thread[0].elapsed >= REPORT_INTERVAL_SECONDS) {
        char text[256];
        move_write_text(static_cast<move_code>(root->current_move), text, sizeof text);
        output_line("info currmove %s currmovenumber %d", text, root->current_index + 1);
    }
}
