#pragma once
// The final result of a search.

// Writes the closing "info" lines and "bestmove"; main thread, no search running.
void uci_report_result();
