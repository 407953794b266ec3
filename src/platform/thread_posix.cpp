// POSIX threads.
#include "platform/thread.h"

#include <pthread.h>

namespace {

struct thread_start_record {
    void (*body)(void *);
    void *argument;
};

// Each start gets its own slot, so two starts never share a record; a slot is free again once
// its thread has read it, and the starts are sequential on the main thread.
thread_start_record start_records[64];
int start_record_next = 0;

void *platform_thread_entry(void *record) {
    const thread_start_record start = *static_cast<thread_start_record *>(record);
    start.body(start.argument);
    return nullptr;
}

} // namespace

bool platform_thread_start(void (*body)(void *), void *argument, size_t stack_bytes) {
    thread_start_record *record = &start_records[start_record_next];
    start_record_next = (start_record_next + 1) % 64;
    record->body = body;
    record->argument = argument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, platform_thread_entry, record) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}
