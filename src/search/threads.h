#pragma once
// The worker threads that search beside the main thread (search thread 0): each parks on its
// own counting gate between searches and runs one search per post.
#include "platform/build.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// A counting gate: a post made before the wait stays counted and lets the next wait pass.
struct thread_gate {
    int32_t tokens;
    std::mutex lock;
    std::condition_variable wakeup;
};

// A worker's stack holds a search HEIGHT_LIMIT plies deep with room to spare.
constexpr size_t WORKER_STACK_BYTES = 16 * 1024 * 1024;

// By worker number - 1.
extern int32_t worker_ids[thread_cap];
extern thread_gate worker_gates[thread_cap];

void thread_gate_init(thread_gate *gate, int32_t tokens);
void thread_gate_post(thread_gate *gate);
void thread_gate_wait(thread_gate *gate);

// Creates workers 1 to active_threads - 1, each parked on its gate. A worker that cannot be
// created is fatal: the driver would wait for it for ever.
void thread_start_workers();
// Posts the gate of every worker.
void thread_wake_workers();
// Makes every worker leave its loop and waits until each has.
void thread_retire_workers();
void thread_worker_main(void *worker_id);
