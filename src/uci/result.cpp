#include "uci/result.h"

#include "platform/console.h"
#include "platform/input.h"
#include "search/records.h"
#include "search/report.h"
#include "search/ttable.h"
#include "uci/loop.h"

void uci_report_result() {
    search_write_time_line();
    ttable_report_fill(&shared_ttable);
    // The line the report shows first is the one played: with MultiPV its place may hold a
    // later slot's line that scored higher, with workers a deeper line of another thread.
    move_code best;
    move_code ponder;
    search_reported_moves(&best, &ponder);
    if (best == MOVE_NONE) {
        // No legal move at the root (mate or stalemate): the protocol's null move, no ponder.
        output_line("bestmove 0000");
        return;
    }
    char best_text[256];
    move_write_text(best, best_text, sizeof best_text);
    if (ponder != MOVE_NONE) {
        char ponder_text[256];
        move_write_text(ponder, ponder_text, sizeof ponder_text);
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
