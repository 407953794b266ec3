/*
 * Checks how commands are served while a search runs, and the time line printed with its result.
 * The polling tests raise the global search flags themselves, feed text through a fed_input, call
 * uci_poll_input directly and then look at the captured output, the flags and whether a line is
 * still waiting. That state is shared by the whole process, so enter_search is paired with
 * leave_search, except in the death tests, whose bodies run in a child process.
 */
#include "uci/result.h"

#include "platform/console.h"
#include "platform/input.h"
#include "platform/options.h"
#include "search/records.h"
#include "support/fed_input.h"
#include "uci/loop.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Loading the defaults first is what lets a test expect "16" for Hash whatever ran before it.
void enter_search() {
    option_load_defaults();
    search_reset();
    search_running = true;
    result_withheld = false;
}

void leave_search() {
    search_running = false;
    search_reset();
}

TEST(PollInput, ServesEveryWaitingLineDuringASearch) {
    enter_search();
    fed_input input;
    fed_input_open(&input);
    // Three lines in one write: two readyok answers show that a single poll goes on past the
    // silent setoption to the last line.
    fed_input_send(&input, "isready\nsetoption name Hash value 99\nisready\n");
    testing::internal::CaptureStdout();
    uci_poll_input();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\nreadyok\n");
    EXPECT_FALSE(input_line_waiting());
    // Dropped, not queued, while the search runs.
    EXPECT_STREQ(option_get("Hash"), "16");
    fed_input_close(&input);
    leave_search();
}

TEST(PollInput, StopEndsTheServingAndLeavesLaterLinesWaiting) {
    enter_search();
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, "stop\nisready\n");
    // The capture spans both polls, so empty output proves that neither of them answered isready.
    testing::internal::CaptureStdout();
    uci_poll_input();
    EXPECT_TRUE(thread_controls[0].stop_requested.load());
    EXPECT_FALSE(stop_awaited);
    EXPECT_TRUE(input_line_waiting());
    uci_poll_input(); // the stop request stands: nothing more is read
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(input_line_waiting());
    fed_input_close(&input);
    leave_search();
}

TEST(PollInput, AnUnfinishedLineIsKeptWithoutWaitingForItsEnd) {
    enter_search();
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, "isre");
    // The rest comes once the poll has returned, or after a while if it waits for it: then it
    // is answered inside the first poll, which must not happen.
    std::promise<void> returned;
    // The wait ends at set_value or after five seconds, so a poll that blocks for the rest of the
    // line fails the test instead of hanging it.
    std::thread finisher([&input, done = returned.get_future()] {
        done.wait_for(std::chrono::seconds(5));
        EXPECT_EQ(write(input.write_end, "ady\n", 4), 4);
    });
    testing::internal::CaptureStdout();
    uci_poll_input();
    returned.set_value();
    const std::string first = testing::internal::GetCapturedStdout();
    // Joining before the second poll guarantees that "ady\n" has been written; without it that
    // poll could still find only "isre".
    finisher.join();
    EXPECT_EQ(first, "");
    testing::internal::CaptureStdout();
    uci_poll_input();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\n");
    EXPECT_FALSE(input_line_waiting());
    fed_input_close(&input);
    leave_search();
}

TEST(PollInput, PonderhitLiftsTheIgnoredLimits) {
    enter_search();
    // Both flags are set by hand so that ponderhit has something to clear; the stop request must
    // stay unset, since the search is to go on.
    stop_awaited = true;
    current_request.ignore_limits.store(true);
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, "ponderhit\n");
    testing::internal::CaptureStdout();
    uci_poll_input();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(stop_awaited);
    EXPECT_FALSE(current_request.ignore_limits.load());
    EXPECT_FALSE(thread_controls[0].stop_requested.load());
    fed_input_close(&input);
    leave_search();
}

// The closing time line: nodes summed over the threads, thread 0's time in milliseconds and
// thread 0's share of the processor in per mille, whatever the workers' shares are.
TEST(ReportResult, TimeLineShowsThreadZerosCpuShareInPerMille) {
    struct cpuload_case {
        double share;
        const char *line;
    } cases[] = {
        {0.0, "info time 2000 nodes 4000 nps 2000 cpuload 0"},
        {0.4567, "info time 2000 nodes 4000 nps 2000 cpuload 457"},
        {0.75, "info time 2000 nodes 4000 nps 2000 cpuload 750"},
        {1.0, "info time 2000 nodes 4000 nps 2000 cpuload 1000"},
    };
    // Two active threads make the node sum 3000 + 1000 = 4000; over thread 0's 2.0 seconds that is
    // 2000 nps. Thread 1's differing time and share would show up if they were mixed in. A share
    // of 0.4567 is 456.7 per mille and must round to 457, not truncate to 456.
    const int32_t saved_threads = active_threads;
    active_threads = 2;
    search_reset();
    for (const cpuload_case &c : cases) {
        SCOPED_TRACE(c.line);
        progress_by_thread[0].elapsed = 2.0;
        progress_by_thread[0].cpu_share = c.share;
        progress_by_thread[0].nodes.store(3000);
        progress_by_thread[1].elapsed = 1.0;
        progress_by_thread[1].cpu_share = 0.125;
        progress_by_thread[1].nodes.store(1000);
        testing::internal::CaptureStdout();
        uci_report_result();
        const std::string printed = testing::internal::GetCapturedStdout();
        // Compares the first line only, so further output does not matter.
        EXPECT_EQ(printed.substr(0, printed.find('\n')), c.line);
    }
    search_reset();
    active_threads = saved_threads;
}

TEST(PollInputDeathTest, EndOfInputInsideASearchEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            enter_search();
            fed_input input;
            fed_input_open(&input);
            close(input.write_end);
            uci_poll_input();
            _exit(3); // not reached: end of input ends the process
        },
        testing::ExitedWithCode(0), "");
}

// The write end stays open here, so the exit must come from the command and not from end of input;
// a poll that returned would give status 3.
TEST(PollInputDeathTest, QuitInsideASearchEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            enter_search();
            fed_input input;
            fed_input_open(&input);
            fed_input_send(&input, "quit\n");
            uci_poll_input();
            _exit(3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
