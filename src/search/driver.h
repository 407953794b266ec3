#pragma once
// The search driver: one complete search of current_request on the main thread, and each
// thread's iterative deepening.
#include <cstdint>

// Runs the search (or answers from the book) and returns when every search thread has
// finished; the results are in best_lines and progress_by_thread.
void search_run();
// Thread t's whole search: iterative deepening from depth 1; returns normally also when the
// search was abandoned.
void search_iterate(int32_t thread);
