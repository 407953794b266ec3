// POSIX clocks.
#include "platform/clock.h"

#include "platform/console.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

// A monotonic clock: time limits must not stretch or shrink when the system time is set.
double now_real() {
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        platform_fatal("now_real(): clock_gettime(): %s\n", strerror(errno));
    }
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 0.000000001;
}

double now_cpu() {
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        platform_fatal("now_cpu(): getrusage(): %s\n", strerror(errno));
    }
    return static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) * 0.000001;
}

double now_real_since(double started_at) {
    return now_real() - started_at;
}
