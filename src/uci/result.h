#pragma once
// The seam between the front end and a search: the final result, and the input served while
// the search runs.

// Writes the closing "info" lines and "bestmove"; main thread, no search running.
void uci_report_result();
// The search's input hook, called by thread 0 between two nodes: carries out every whole line
// that waits until none does or a "stop" has been read; never waits for more input.
void uci_poll_input();
