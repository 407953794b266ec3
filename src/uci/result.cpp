#include "uci/result.h"

#include "platform/console.h"
#include "search/records.h"
#include "uci/loop.h"

void uci_report_result() {
    // With the search: the summed "info time" line, "info hashfull", and "bestmove" with its
    // ponder move, from the thread whose first best line reached the greatest depth.
}

static bool uci_stop_seen() {
    return thread_controls[0].stop_requested.load(std::memory_order_acquire);
}

void uci_poll_input() {
    // Lines after a "stop" stay unread until the search has returned to the command loop.
    if (uci_stop_seen()) {
        return;
    }
    while (input_available()) {
        uci_handle_line();
        if (uci_stop_seen()) {
            return;
        }
    }
}
