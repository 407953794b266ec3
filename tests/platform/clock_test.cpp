#include "platform/clock.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct tick_case {
    uint32_t from;
    uint32_t to;
    uint32_t span;
};

constexpr tick_case tick_cases[] = {
    {0, 0, 0},
    {1000, 3500, 2500},
    {0xFFFFFF00u, 0x00000100u, 0x200u}, // the count wrapped between the two readings
    {0xFFFFFFFFu, 0, 1},
    {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu},
};

TEST(Clock, TickSpanIsTrueAcrossAWrap) {
    for (const tick_case &c : tick_cases) {
        EXPECT_EQ(clock_tick_span(c.from, c.to), c.span) << c.from << " -> " << c.to;
    }
}

TEST(Clock, TickReadingsConvertBackExactly) {
    // 4007 x 0.001 x 1000 is 4006.9999...: truncation would lose a tick.
    for (uint32_t ticks : {0u, 1u, 999u, 4007u, 123456789u, 0xFFFFFF00u, 0xFFFFFFFFu}) {
        double reading = static_cast<double>(ticks) * 0.001;
        EXPECT_EQ(clock_ticks_of_seconds(reading), ticks);
    }
    // A search started just before the wrap and read just after it has run 0.512 s.
    double started = static_cast<double>(0xFFFFFF00u) * 0.001;
    EXPECT_DOUBLE_EQ(clock_tick_span(clock_ticks_of_seconds(started), 0x100u) * 0.001, 0.512);
}

struct total_case {
    double accumulated;
    bool running;
    double running_seconds;
    double total;
};

constexpr total_case total_cases[] = {
    {0.0, false, 0.0, 0.0}, {1.5, false, 9.0, 1.5}, // a stopped watch ignores the clock
    {1.5, true, 2.0, 3.5},  // first interval plus the running part of the second
    {0.0, true, -3.0, 0.0}, // a clock set back reads 0, not negative
    {1.0, true, -0.5, 0.5},
};

TEST(Clock, StopwatchTotal) {
    for (const total_case &c : total_cases) {
        EXPECT_DOUBLE_EQ(stopwatch_total(c.accumulated, c.running, c.running_seconds), c.total);
    }
}

struct share_case {
    double real_seconds;
    double cpu_seconds;
    double share;
};

constexpr share_case share_cases[] = {
    {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
    {2.0, 1.0, 0.5}, {1.0, 2.0, 1.0}, // two busy threads for one second
    {4.0, 4.0, 1.0},
};

TEST(Clock, StopwatchShare) {
    for (const share_case &c : share_cases) {
        EXPECT_DOUBLE_EQ(stopwatch_share_of(c.real_seconds, c.cpu_seconds), c.share);
    }
}

TEST(Clock, ResetWatchReadsZeroAndRunningWatchNeverNegative) {
    stopwatch watch;
    stopwatch_reset(&watch);
    EXPECT_EQ(stopwatch_real_seconds(&watch), 0.0);
    EXPECT_EQ(stopwatch_cpu_seconds(&watch), 0.0);
    EXPECT_EQ(stopwatch_cpu_share(&watch), 0.0);
    EXPECT_FALSE(watch.is_running);
    stopwatch_start(&watch);
    EXPECT_TRUE(watch.is_running);
    EXPECT_GE(stopwatch_real_seconds(&watch), 0.0);
    EXPECT_GE(stopwatch_cpu_seconds(&watch), 0.0);
    double share = stopwatch_cpu_share(&watch);
    EXPECT_GE(share, 0.0);
    EXPECT_LE(share, 1.0);
    stopwatch_stop(&watch);
    EXPECT_FALSE(watch.is_running);
    EXPECT_EQ(watch.real_started_at, 0.0);
    EXPECT_EQ(watch.cpu_started_at, 0.0);
    double first = stopwatch_real_seconds(&watch);
    EXPECT_GE(first, 0.0);
    EXPECT_EQ(stopwatch_real_seconds(&watch), first); // stopped: the reading holds
    stopwatch_start(&watch);
    EXPECT_GE(stopwatch_real_seconds(&watch), first);
}

TEST(Clock, ClocksMoveForward) {
    double real = now_real();
    double cpu = now_cpu();
    EXPECT_GT(real, 0.0);
    EXPECT_GE(cpu, 0.0);
    EXPECT_GE(now_real_since(real), 0.0);
    EXPECT_GE(now_cpu(), cpu);
}

} // namespace
