// Windows threads: _beginthreadex with the stack reserve a deep search needs.
#include "platform/thread.h"

#include <process.h>
#include <windows.h>

namespace {

unsigned __stdcall platform_thread_entry(void *record) {
    const platform_thread_record start = *static_cast<platform_thread_record *>(record);
    start.body(start.argument);
    _endthreadex(0);
    return 0;
}

} // namespace

bool platform_thread_start(void (*body)(void *), void *argument, size_t stack_bytes) {
    platform_thread_record *record = platform_thread_record_for(body, argument);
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
