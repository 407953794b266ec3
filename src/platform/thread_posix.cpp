// POSIX threads.
#include "platform/thread.h"

#include <pthread.h>

namespace {

void *platform_thread_entry(void *record) {
    // The copy lives on the new thread's own stack, so a later start may take over the slot while
    // body is still running.
    const platform_thread_record start = *static_cast<platform_thread_record *>(record);
    start.body(start.argument);
    return nullptr;
}

} // namespace

bool platform_thread_start(void (*body)(void *), void *argument, size_t stack_bytes) {
    platform_thread_record *record = platform_thread_record_for(body, argument);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attributes, stack_bytes);
    // A detached thread gives back its stack when it ends, without a join.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, platform_thread_entry, record) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}
