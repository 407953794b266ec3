#include "search/threads.h"

void thread_wake_workers() {
    // No workers exist yet: the gates come with the worker threads.
}
