#pragma once
// The search's global records: the one request describing what is searched, and one control
// block per search thread.
#include <atomic>
#include <cstdint>

#include "board/board.h"

// The most search threads this build runs: a build setting (1, 2 or 4 for the deliverables).
constexpr int32_t thread_cap = QUON_THREAD_CAP;
static_assert(thread_cap >= 1, "a build needs at least one search thread");

// Search threads in use, 1 to thread_cap; set at the deferred initialisation.
extern int32_t active_threads;

// Flags that cross threads are one-byte atomics: stores release, loads acquire.
using search_flag = std::atomic<bool>;
static_assert(sizeof(search_flag) == 1, "cross-thread flags are single bytes");

struct search_request {
    board root_board; // the current position, set by "position"
    // The root moves go here.
    search_flag ignore_limits; // "infinite" or "ponder": no limit ends the search until cleared
    search_flag workers_quit;  // woken workers leave their loop
};

struct thread_control {
    search_flag stop_requested; // the thread must end its search
};

extern search_request current_request;
extern thread_control thread_controls[thread_cap];

// Clears the per-search state of the request and of every active thread.
void search_reset();
