#pragma once
// Wall-clock and processor time in seconds, and the stopwatch each search thread times itself by.
#include <cstdint>

// Wall-clock seconds on a monotonic clock: from an arbitrary start (POSIX) or since the system
// started (Windows, where the count wraps every 2^32 milliseconds).
double now_real();
// Processor seconds used by the process.
double now_cpu();
// Real seconds from an earlier reading of now_real until now; a wrap of the Windows tick count
// in between still gives the true time.
double now_real_since(double started_at);

// Milliseconds from one 32-bit tick reading to a later one, through at most one wrap.
constexpr uint32_t clock_tick_span(uint32_t from, uint32_t to) {
    return to - from;
}
// The tick count that a now_real reading of the Windows build was made from.
uint32_t clock_ticks_of_seconds(double seconds);

struct stopwatch {
    double real_started_at; // now_real when the running interval began; 0 when not running
    double cpu_started_at;  // now_cpu when the running interval began; 0 when not running
    double real_accumulated;
    double cpu_accumulated;
    bool is_running;
};

void stopwatch_reset(stopwatch *watch);
void stopwatch_start(stopwatch *watch);
void stopwatch_stop(stopwatch *watch);
double stopwatch_real_seconds(const stopwatch *watch);
double stopwatch_cpu_seconds(const stopwatch *watch);
// Processor time over real time, in [0, 1].
double stopwatch_cpu_share(const stopwatch *watch);

// The arithmetic of the reads, apart from the clocks: accumulated time plus the running
// interval, never below 0.
double stopwatch_total(double accumulated, bool running, double running_seconds);
double stopwatch_share_of(double real_seconds, double cpu_seconds);
