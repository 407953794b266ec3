/*
 * Runs the life of the worker threads: they are started parked, each post of a gate lets a worker
 * run one search, and retirement uses the same gates with workers_quit set. active_threads must
 * stay the same from start to retirement, since every loop here takes its range from it.
 */
#include "search/threads.h"

#include "platform/console.h"
#include "platform/thread.h"
#include "search/driver.h"
#include "search/records.h"

int32_t worker_ids[thread_cap];
thread_gate worker_gates[thread_cap];

void thread_gate_init(thread_gate *gate, int32_t tokens) {
    std::lock_guard<std::mutex> hold(gate->lock);
    gate->tokens = tokens;
}

void thread_gate_post(thread_gate *gate) {
    std::lock_guard<std::mutex> hold(gate->lock);
    gate->tokens += 1;
    gate->wakeup.notify_one();
}

void thread_gate_wait(thread_gate *gate) {
    std::unique_lock<std::mutex> hold(gate->lock);
    // A loop, because a condition variable may wake without a post; a token already counted skips
    // the wait.
    while (gate->tokens == 0) {
        gate->wakeup.wait(hold);
    }
    gate->tokens -= 1;
}

void thread_worker_main(void *worker_id) {
    const int32_t i = *static_cast<const int32_t *>(worker_id);
    thread_control *control = &thread_controls[i];
    control->thread_ended.store(false, std::memory_order_release);
    thread_gate_wait(&worker_gates[i - 1]);
    while (!current_request.workers_quit.load(std::memory_order_acquire)) {
        search_iterate(i);
        // The release store lets a thread that reads the flag with acquire also see what the
        // search wrote.
        control->search_done.store(true, std::memory_order_release);
        thread_gate_wait(&worker_gates[i - 1]);
    }
    control->thread_ended.store(true, std::memory_order_release);
}

void thread_start_workers() {
    for (int32_t i = 1; i < active_threads; i++) {
        // The new thread reads its number through a pointer, perhaps after this loop has moved on,
        // so the number needs a lasting place of its own.
        worker_ids[i - 1] = i;
        thread_gate_init(&worker_gates[i - 1], 0);
        // Not ended from here on: the retirement waits for the worker's own flag.
        thread_controls[i].thread_ended.store(false, std::memory_order_release);
        if (!platform_thread_start(thread_worker_main, &worker_ids[i - 1], WORKER_STACK_BYTES)) {
            platform_fatal("thread_start_workers(): cannot create worker thread %d\n", i);
        }
    }
}

void thread_wake_workers() {
    for (int32_t i = 1; i < active_threads; i++) {
        thread_gate_post(&worker_gates[i - 1]);
    }
}

void thread_retire_workers() {
    // Set before the posts, or a woken worker could read false and start another search.
    current_request.workers_quit.store(true, std::memory_order_release);
    thread_wake_workers();
    for (int32_t i = 1; i < active_threads;) {
        if (thread_controls[i].thread_ended.load(std::memory_order_acquire)) {
            i++;
        }
    }
    // Cleared only after every worker has ended, as one still to test the flag would otherwise
    // stay in its loop.
    current_request.workers_quit.store(false, std::memory_order_release);
}
