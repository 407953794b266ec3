#pragma once
// Build settings every layer may read.
#include <cstdint>

// The most search threads this build runs: a build setting (1, 2 or 4 for the deliverables).
constexpr int32_t thread_cap = QUON_THREAD_CAP;
static_assert(thread_cap >= 1, "a build needs at least one search thread");

// Search threads in use, 1 to thread_cap: set by the front end between searches (defined with
// the search records); the evaluation sizes its per-thread tables by it.
extern int32_t active_threads;
