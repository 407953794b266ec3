#include "platform/clock.h"

#include <cmath>

uint32_t clock_ticks_of_seconds(double seconds) {
    // A reading is ticks x 0.001, so rounding recovers the tick count exactly.
    return static_cast<uint32_t>(llround(seconds * 1000.0));
}

void stopwatch_reset(stopwatch *watch) {
    watch->real_started_at = 0.0;
    watch->cpu_started_at = 0.0;
    watch->real_accumulated = 0.0;
    watch->cpu_accumulated = 0.0;
    watch->is_running = false;
}

void stopwatch_start(stopwatch *watch) {
    // A running interval is dropped, not added: only a new one begins.
    watch->is_running = true;
    watch->real_started_at = now_real();
    watch->cpu_started_at = now_cpu();
}

void stopwatch_stop(stopwatch *watch) {
    watch->real_accumulated += now_real_since(watch->real_started_at);
    watch->cpu_accumulated += now_cpu() - watch->cpu_started_at;
    watch->real_started_at = 0.0;
    watch->cpu_started_at = 0.0;
    watch->is_running = false;
}

double stopwatch_total(double accumulated, bool running, double running_seconds) {
    double total = running ? accumulated + running_seconds : accumulated;
    // A clock set back must not show negative time.
    return total >= 0.0 ? total : 0.0;
}

double stopwatch_real_seconds(const stopwatch *watch) {
    double running = watch->is_running ? now_real_since(watch->real_started_at) : 0.0;
    return stopwatch_total(watch->real_accumulated, watch->is_running, running);
}

double stopwatch_cpu_seconds(const stopwatch *watch) {
    double running = watch->is_running ? now_cpu() - watch->cpu_started_at : 0.0;
    return stopwatch_total(watch->cpu_accumulated, watch->is_running, running);
}

double stopwatch_share_of(double real_seconds, double cpu_seconds) {
    if (real_seconds <= 0.0 || cpu_seconds <= 0.0) {
        return 0.0;
    }
    // Several busy threads give more processor than real time.
    double share = cpu_seconds / real_seconds;
    return share > 1.0 ? 1.0 : share;
}

double stopwatch_cpu_share(const stopwatch *watch) {
    double real_seconds = stopwatch_real_seconds(watch);
    double cpu_seconds = stopwatch_cpu_seconds(watch);
    return stopwatch_share_of(real_seconds, cpu_seconds);
}
