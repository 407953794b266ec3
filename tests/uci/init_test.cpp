// The deferred set-up and "setoption", driven in-process through the command handler.
#include "uci/init.h"

#include "platform/options.h"
#include "search/records.h"
#include "support/fed_input.h"
#include "support/position_setup.h"
#include "uci/loop.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

void engine_idle_before_set_up() {
    option_load_defaults();
    test_board_tables_ready();
    engine_ready = false;
    search_running = false;
    result_withheld = false;
    stop_awaited = false;
    active_threads = 1;
}

void handle_lines(fed_input *input, const std::string &text, int count) {
    fed_input_send(input, text);
    for (int i = 0; i < count; i++) {
        uci_handle_line();
    }
}

TEST(LateInit, ThreadCountTakesEffectAtTheSetUpAndOnEveryChange) {
    engine_idle_before_set_up();
    fed_input input;
    fed_input_open(&input);
    testing::internal::CaptureStdout();
    // Before the set-up the value is only stored.
    handle_lines(&input, "setoption name Number of Threads value 3\n", 1);
    EXPECT_FALSE(engine_ready);
    EXPECT_EQ(active_threads, 1);
    handle_lines(&input, "isready\n", 1);
    EXPECT_TRUE(engine_ready);
    EXPECT_EQ(active_threads, thread_cap < 3 ? thread_cap : 3);

    struct thread_case {
        const char *value;
        int32_t threads;
    };
    // Never below one search thread, never above what the build runs.
    const thread_case cases[] = {
        {"2", thread_cap < 2 ? thread_cap : 2},
        {"0", 1},
        {"-7", 1},
        {"junk", 1},
        {"99", thread_cap},
        {"99999999999999999999", thread_cap},
        {"1", 1},
    };
    for (const thread_case &c : cases) {
        handle_lines(&input,
                     std::string("setoption name number of threads value ") + c.value + "\n", 1);
        EXPECT_EQ(active_threads, c.threads) << c.value;
    }
    // A second "isready" does not run the set-up again.
    handle_lines(&input, "setoption name Number of Threads value 1\nisready\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\nreadyok\n");
    fed_input_close(&input);
}

TEST(LateInit, PositionRunsTheSetUpButSetoptionNeverDoes) {
    engine_idle_before_set_up();
    fed_input input;
    fed_input_open(&input);
    handle_lines(&input, "setoption name Hash value 64\nsetoption name x value y\n", 2);
    EXPECT_FALSE(engine_ready);
    handle_lines(&input, "position startpos\n", 1);
    EXPECT_TRUE(engine_ready);
    fed_input_close(&input);
}

} // namespace
