// Windows clocks.
#include "platform/clock.h"

#include <ctime>
#include <windows.h>

double now_real() {
    return static_cast<double>(static_cast<uint32_t>(GetTickCount())) * 0.001;
}

double now_cpu() {
    return static_cast<double>(clock()) * 0.001;
}

double now_real_since(double started_at) {
    // The tick count wraps after about 49.7 days; the unsigned difference stays true across it.
    uint32_t now = static_cast<uint32_t>(GetTickCount());
    return static_cast<double>(clock_tick_span(clock_ticks_of_seconds(started_at), now)) * 0.001;
}
