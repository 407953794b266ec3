#pragma once
// Starting a thread with a stack of a given size: the one thing about threads that the C++
// library cannot say, so each platform has its half.
#include <cstddef>

// Starts body(argument) on a new thread with at least stack_bytes of stack; the thread is
// detached (nothing ever joins it). False when the thread cannot be created.
bool platform_thread_start(void (*body)(void *), void *argument, size_t stack_bytes);

// What a new thread runs, handed over by the platform halves.
struct platform_thread_record {
    void (*body)(void *);
    void *argument;
};
platform_thread_record *platform_thread_record_for(void (*body)(void *), void *argument);
