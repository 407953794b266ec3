#include "uci/result.h"

#include "platform/console.h"
#include "platform/input.h"
#include "search/records.h"
#include "search/report.h"
#include "search/ttable.h"
#include "uci/loop.h"

// The thread whose result is played: the deepest first-slot line, then the higher score, then
// the lower thread index.
static int32_t uci_result_thread() {
    int32_t chosen = 0;
    for (int32_t t = 1; t < active_threads; t++) {
        const best_line *candidate = &best_lines[t][0];
        const best_line *taken = &best_lines[chosen][0];
        if (candidate->searched_depth > taken->searched_depth ||
            (candidate->searched_depth == taken->searched_depth &&
             candidate->score > taken->score)) {
            chosen = t;
        }
    }
    return chosen;
}

void uci_report_result() {
    search_write_time_line();
    ttable_report_fill(&shared_ttable);
    const best_line *line = &best_lines[uci_result_thread()][0];
    const move_code best = static_cast<move_code>(line->first_move);
    if (best == MOVE_NONE) {
        // No legal move at the root (mate or stalemate): the protocol's null move, no ponder.
        output_line("bestmove 0000");
        return;
    }
    char best_text[256];
    move_write_text(best, best_text, sizeof best_text);
    if (line->moves.moves[0] == best && move_valid(line->moves.moves[1])) {
        char ponder_text[256];
        move_write_text(line->moves.moves[1], ponder_text, sizeof ponder_text);
        output_line("bestmove %s ponder %s", best_text, ponder_text);
    } else {
        output_line("bestmove %s", best_text);
    }
}

static bool uci_stop_seen() {
    return thread_controls[0].stop_requested.load(std::memory_order_acquire);
}

void uci_poll_input() {
    // Lines after a "stop" stay unread until the search has returned to the command loop.
    if (uci_stop_seen()) {
        return;
    }
    // Only whole lines: waiting here for the rest of one would stop the search's clock.
    while (input_line_waiting()) {
        uci_handle_line();
        if (uci_stop_seen()) {
            return;
        }
    }
}
