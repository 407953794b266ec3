#include "search/records.h"

int32_t active_threads = 1;
search_request current_request;
thread_control thread_controls[thread_cap];

void search_reset() {
    current_request.ignore_limits.store(false, std::memory_order_release);
    for (int32_t t = 0; t < active_threads; t++) {
        thread_controls[t].stop_requested.store(false, std::memory_order_release);
    }
}
