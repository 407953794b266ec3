#pragma once
// Polling, progress reports and MultiPV publishing: how a running search notices a stop, applies
// its limits inside long root searches, serves waiting input and keeps the controller informed.
#include "board/move.h"

#include <cstdint>

// The input hook: thread 0's poll calls it between two nodes to serve waiting input. The front
// end installs it; the search never reaches into the front end otherwise. It may set the stop
// requests, clear ignore_limits, write replies or end the process, and changes nothing else.
using search_input_hook = void (*)();
void search_install_input_hook(search_input_hook hook);

// elapsed and cpu_share of the thread from its stopwatch.
void search_refresh_stats(int32_t thread);
// Called every POLL_INTERVAL_NODES nodes of the thread; may not return, abandoning the search
// by a jump to the thread's abort point.
void search_poll(int32_t thread);
// Enters the line just written into best_lines[thread][pv_index] into the report list under the
// output lock, one line per first move, and prints the list. The list's first place is the line
// the result plays.
void search_publish_line(int32_t thread);
// "info currmove" for thread 0, once its stopwatch has passed one second.
void search_report_root_move(int32_t thread);
// Empties the report list at the start of a search.
void search_clear_report();
// At the end of a search, once every thread has finished: when the list holds lines never
// printed (depth-1 lines wait for the last MultiPV slot, so a search that ends inside its first
// iteration has printed none), the list is printed once more, so that the last lines shown are
// those the result is taken from and every result comes with a scored line. A book answer ends
// before this and keeps its own rule.
void search_show_final_report();
// The result: the first two moves of the line in the report's first place; MOVE_NONE when no
// line was reported (no legal move). Read after the search.
void search_reported_moves(move_code *best, move_code *ponder);

// Node count summed over the active threads.
int64_t search_total_nodes();
// "info time %.0f nodes %lld nps %.0f cpuload %.0f" from the totals and thread 0's clock.
void search_write_time_line();
// "info depth %d seldepth %d time %.0f nodes %lld nps %.0f" after an iteration of thread 0.
void search_write_depth_line(int32_t depth);
