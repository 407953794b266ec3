#pragma once
// The search driver: one complete search of current_request on the main thread, and each
// thread's iterative deepening.
#include "search/records.h"

#include <cstdint>

// Runs the search (or answers from the book) and returns when every search thread has
// finished; the results are in best_lines and progress_by_thread.
void search_run();
// Thread t's whole search: iterative deepening from depth 1; returns normally also when the
// search was abandoned.
void search_iterate(int32_t thread);

// After depth 1, whose root search leaves the root moves sorted by score: the best move is
// obvious when it stands far enough above the second.
bool search_move_obvious(const move_list *root_moves);
// The stop rules between two root searches of thread 0, from its elapsed time and the request's
// soft limit: sets root->limit_reached when one holds, and leaves it as it is otherwise.
void search_apply_time_rules(root_state *root);
