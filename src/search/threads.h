#pragma once
// The worker threads that search beside the main thread.

// Posts the gate of every worker, so that each sees a new search or workers_quit.
void thread_wake_workers();
