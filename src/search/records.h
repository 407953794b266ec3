#pragma once
// The search's global records: the one request describing what is searched and within which
// limits, and for every search thread its control block, progress, root information and best
// lines; beside them the shared list of lines reported to the controller.
//
// Every per-thread record of the engine and the file that owns it; each is an array of
// thread_cap rows indexed by the search thread (the workers' by worker, thread - 1):
//   thread_controls, progress_by_thread,    here (search/records.cpp): the abort point, stop and
//   root_states, best_lines                 done flags, poll countdown, work board, counters,
//                                           root moves, the MultiPV best lines
//   killer_moves, history_score,            search/order.cpp: the killers and history that
//   history_hits, history_tries             order the moves, cleared for every search
//   qsearch_check_floor                     search/settings.cpp: the quiescence check floor
//   worker_ids, worker_gates                search/threads.cpp: the workers' ids and the gates
//                                           they park on
//   pawn_tables                             eval/pawns.cpp: the pawn structure table
//   material_tables                         eval/material.cpp: the material table
// A node's pickers and lines are none of these: they live on the searching thread's stack.
#include "board/board.h"
#include "board/move.h"
#include "platform/build.h"
#include "platform/clock.h"

#include <atomic>
#include <csetjmp>
#include <cstdint>

constexpr int32_t ITERATION_LIMIT = 63;
constexpr int32_t HEIGHT_LIMIT = 256;
constexpr int32_t MULTIPV_SLOTS = 10;
constexpr int32_t POLL_INTERVAL_NODES = 10000;

// Flags that cross threads are one-byte atomics: stores release, loads acquire.
using search_flag = std::atomic<bool>;
static_assert(sizeof(search_flag) == 1, "cross-thread flags are single bytes");

// The limits of one search, as the "go" handling computes them.
struct search_limits {
    bool has_depth_limit;
    int32_t max_depth;
    bool has_time_limit;
    double soft_seconds; // past it the search stops when it is stable
    double hard_seconds; // past it the search stops in any case
};

struct search_request {
    board root_board;          // the current position, set by "position"
    move_list root_moves;      // its legal moves, generated for each search
    search_flag ignore_limits; // "infinite" or "ponder": no limit ends the search until cleared
    search_limits limits;      // set by "go"; times in seconds of thread 0's stopwatch
    int32_t last_pv_index;     // the last MultiPV slot to search
    search_flag workers_quit;  // woken workers leave their loop
};

struct thread_control {
    std::jmp_buf abort_point; // where search_poll returns control when the search is abandoned
    bool may_stop;            // search_poll may abandon the search
    search_flag stop_requested;
    search_flag search_done;
    search_flag thread_ended;
    int32_t nodes_to_poll;
    int32_t poll_interval;
    double last_info_time;
};

struct thread_progress {
    board work_board; // the thread's copy of the root position
    stopwatch clock;
    int32_t max_height;
    int32_t pv_index;
    // Read by thread 0 while the thread searches: a whole value, relaxed.
    std::atomic<int64_t> nodes;
    double elapsed;
    double cpu_share;
};

struct root_state {
    move_list root_moves;
    int32_t iteration_depth;
    int32_t current_move;
    int32_t current_index;
    int32_t previous_score; // thread 0 only
    bool score_fell;        // thread 0 only
    bool score_fell_before;
    bool best_changed;
    bool obvious_move;
    bool limit_reached;
};

struct best_line {
    int32_t first_move;
    int32_t score;
    int32_t bound;
    int32_t searched_depth;
    move_line moves;
};

struct reported_line {
    int32_t mate_moves;
    int32_t searched_depth;
    int32_t max_height;
    int32_t score;
    double milliseconds;
    int64_t nodes;
    // The line's first two moves: the result plays the first place's, so that "bestmove" and
    // its ponder move are always those of the line shown first. MOVE_NONE in a cleared place;
    // ponder_move is MOVE_NONE too when the line holds one move only.
    move_code first_move;
    move_code ponder_move;
    char line_text[LINE_TEXT_SIZE];
};

extern search_request current_request;
extern thread_control thread_controls[thread_cap];
extern thread_progress progress_by_thread[thread_cap];
extern root_state root_states[thread_cap];
extern best_line best_lines[thread_cap][MULTIPV_SLOTS];
extern reported_line reported_lines[MULTIPV_SLOTS]; // under output_lock

// Node counting by one thread; relaxed, since only the owner writes.
inline void search_count_node(int32_t thread) {
    std::atomic<int64_t> &nodes = progress_by_thread[thread].nodes;
    nodes.store(nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Clears the per-search state of the request and of every active thread; all ten best-line
// slots of every thread are cleared, so no line of an earlier search can be answered.
void search_reset();

bool search_depth_valid(int32_t depth);
bool search_height_valid(int32_t height);
