// Windows threads: _beginthreadex with the stack reserve a deep search needs.
#include "platform/thread.h"

#include <process.h>
#include <windows.h>

namespace {

struct thread_start_record {
    void (*body)(void *);
    void *argument;
};

// Each start gets its own slot, so two starts never share a record; the starts are sequential
// on the main thread and a thread copies its record first thing.
thread_start_record start_records[64];
int start_record_next = 0;

unsigned __stdcall platform_thread_entry(void *record) {
    const thread_start_record start = *static_cast<thread_start_record *>(record);
    start.body(start.argument);
    _endthreadex(0);
    return 0;
}

} // namespace

bool platform_thread_start(void (*body)(void *), void *argument, size_t stack_bytes) {
    thread_start_record *record = &start_records[start_record_next];
    start_record_next = (start_record_next + 1) % 64;
    record->body = body;
    record->argument = argument;
    const uintptr_t handle =
        _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), platform_thread_entry, record,
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        return false;
    }
    // Nothing waits on a worker's handle: its end is seen through its flag.
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
}
