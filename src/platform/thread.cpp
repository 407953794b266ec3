#include "platform/thread.h"

namespace {

// Each start gets its own slot, so two starts never share a record; the starts are sequential
// on the main thread and a new thread copies its record first thing.
constexpr int PLATFORM_THREAD_RECORDS = 64;
platform_thread_record records[PLATFORM_THREAD_RECORDS];
int record_next = 0;

} // namespace

platform_thread_record *platform_thread_record_for(void (*body)(void *), void *argument) {
    platform_thread_record *record = &records[record_next];
    record_next = (record_next + 1) % PLATFORM_THREAD_RECORDS;
    record->body = body;
    record->argument = argument;
    return record;
}
