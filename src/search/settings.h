#pragma once
// The search settings: the options that steer the tree and quiescence searches, read once per
// search before any search thread starts, and only read while it runs.
#include "platform/build.h"

#include <cstdint>

struct search_settings {
    bool null_move;                 // "NullMove Pruning" not "Never"
    bool null_needs_eval;           // "NullMove Pruning" neither "Always" nor "Never"
    int32_t null_reduction;         // "NullMove Reduction", 1..4
    bool verification;              // "Verification Search" not "Never"
    bool verification_endgame_only; // "Verification Search" neither "Always" nor "Never"
    int32_t verification_reduction; // "Verification Reduction", 1..6
    bool history_pruning;           // "History Pruning"
    int32_t history_threshold;      // "History Threshold" 0..100 as a ratio out of 16384
    bool futility_pruning;          // "Futility Pruning"
    int32_t futility_margin;        // "Futility Margin", 0..500
    int32_t futility_margin_wide;   // "Extended Futility Margin", 0..900
    bool delta_pruning;             // "Delta Pruning"
    int32_t delta_margin;           // "Delta Margin", 0..500
    int32_t qsearch_check_plies;    // "Quiescence Check Plies", 0..2
};

// The settings of the search under way; written only by settings_read.
extern search_settings current_settings;

// Per thread: the lowest quiescence depth at which quiet checks are tried. Each thread sets its
// own at the start of its search and at every depth-0 entry of its tree search.
// A cache line each: every thread rewrites its own at every frontier node.
struct alignas(64) check_floor_slot {
    int32_t value;
};
extern check_floor_slot qsearch_check_floor[thread_cap];

// Fills current_settings from the options, each clamped to its announced limits. Called by the
// driver on the main thread before any worker is woken.
void settings_read();
// Sets the thread's qsearch_check_floor to 1 - qsearch_check_plies.
void settings_start_thread(int32_t thread);
