#pragma once
// Polling, progress reports and MultiPV publishing: how a running search notices a stop, applies
// its limits inside long root searches, serves waiting input and keeps the controller informed.
#include <cstdint>

// The input hook: thread 0's poll calls it between two nodes to serve waiting input. The front
// end installs it; the search never reaches into the front end otherwise. It may set the stop
// requests, clear ignore_limits, write replies or end the process, and changes nothing else.
using search_input_hook = void (*)();
void search_install_input_hook(search_input_hook hook);

// elapsed, nodes_per_second and cpu_share of the thread from its stopwatch and node count.
void search_refresh_stats(int32_t thread);
// Called every POLL_INTERVAL_NODES nodes of the thread; may not return, abandoning the search
// by a jump to the thread's abort point.
void search_poll(int32_t thread);
// Enters the line just written into best_lines[thread][pv_index] into the report list under the
// output lock and prints the list.
void search_publish_line(int32_t thread);
// "info currmove" for thread 0, once its stopwatch has passed one second.
void search_report_root_move(int32_t thread);
// Node count and speed summed over the active threads, thread 0 first.
int64_t search_total_nodes();
double search_total_speed();
// "info time %.0f nodes %lld nps %.0f cpuload %.0f" from the totals and thread 0's clock.
void search_write_time_line();
