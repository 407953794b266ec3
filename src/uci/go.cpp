#include "uci/go.h"

void uci_go(char *line) {
    // With the search: parse_go, search_reset and the limits of current_request, then
    // search_running = true, stop_awaited = infinite || ponder, result_withheld = false,
    // search_run(), search_refresh_stats() for every active thread, search_running = false,
    // result_withheld = stop_awaited, and uci_report_result() unless the result is withheld.
    (void)line;
}
