// The reader of standard input, fed through a pipe in place of the test's own standard input.
#include "platform/input.h"

#include "support/fed_input.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string read_one_line() {
    std::vector<char> line(static_cast<size_t>(INPUT_LINE_LIMIT) + 1);
    EXPECT_TRUE(input_read_line(line.data(), INPUT_LINE_LIMIT + 1));
    return line.data();
}

bool read_at_end() {
    char line[16];
    return !input_read_line(line, sizeof line);
}

// The writer's end closed: the engine meets the end of input.
void end_input(fed_input *input) {
    close(input->write_end);
    input->write_end = -1;
}

TEST(Input, UnfinishedLineWaitsOnlyOnceItsNewlineComes) {
    fed_input input;
    fed_input_open(&input);
    EXPECT_FALSE(input_line_waiting());
    fed_input_send(&input, "isre");
    EXPECT_FALSE(input_line_waiting());
    EXPECT_FALSE(input_line_waiting()); // the bytes taken in are kept, not lost
    fed_input_send(&input, "ady");
    EXPECT_FALSE(input_line_waiting());
    fed_input_send(&input, "\n");
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), "isready");
    EXPECT_FALSE(input_line_waiting());
    fed_input_close(&input);
}

TEST(Input, TwoLinesInOneWriteComeBackAsTwo) {
    fed_input input;
    fed_input_open(&input);
    // A carriage return before the newline stays in the Linux build.
    fed_input_send(&input, "uci\r\nisready\nst");
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), "uci\r");
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), "isready");
    EXPECT_FALSE(input_line_waiting());
    fed_input_send(&input, "op\n\n");
    EXPECT_EQ(read_one_line(), "stop");
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), "");
    fed_input_close(&input);
}

TEST(Input, OverlongLineComesBackInPiecesOfTheLongestLine) {
    fed_input input;
    fed_input_open(&input);
    // Two writes, each within the pipe's capacity; the reader then holds the whole line.
    fed_input_send(&input, std::string(60000, 'x'));
    EXPECT_FALSE(input_line_waiting());
    fed_input_send(&input, std::string(10000, 'x') + "\n");
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), std::string(static_cast<size_t>(INPUT_LINE_LIMIT), 'x'));
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), std::string(70000 - INPUT_LINE_LIMIT, 'x'));
    EXPECT_FALSE(input_line_waiting());
    // As many bytes as the longest line count as a waiting line without their newline.
    fed_input_send(&input, std::string(static_cast<size_t>(INPUT_LINE_LIMIT), 'y'));
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), std::string(static_cast<size_t>(INPUT_LINE_LIMIT), 'y'));
    fed_input_send(&input, "z\n");
    EXPECT_EQ(read_one_line(), "z");
    fed_input_close(&input);
}

TEST(Input, LastLineWithoutNewlineComesBeforeTheEnd) {
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, "isready");
    EXPECT_FALSE(input_line_waiting());
    end_input(&input);
    EXPECT_TRUE(input_line_waiting());
    EXPECT_EQ(read_one_line(), "isready");
    EXPECT_TRUE(input_line_waiting());
    EXPECT_TRUE(read_at_end());
    EXPECT_TRUE(read_at_end());
    fed_input_close(&input);
}

TEST(Input, EndOfInputAloneCountsAsWaiting) {
    fed_input input;
    fed_input_open(&input);
    end_input(&input);
    EXPECT_TRUE(input_line_waiting());
    EXPECT_TRUE(read_at_end());
    fed_input_close(&input);
}

TEST(Input, ResetForgetsWhatWasHeld) {
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, "stale\nhalf");
    EXPECT_TRUE(input_line_waiting());
    end_input(&input);
    fed_input_close(&input);
    fed_input_open(&input);
    EXPECT_FALSE(input_line_waiting());
    fed_input_send(&input, "fresh\n");
    EXPECT_EQ(read_one_line(), "fresh");
    fed_input_close(&input);
}

TEST(InputDeathTest, ReadErrorIsFatal) {
    EXPECT_EXIT(
        {
            // Nothing is open on descriptor 0 in the child: every read of it fails.
            close(0);
            input_reset();
            read_one_line();
            _exit(3);
        },
        testing::ExitedWithCode(1), "^input_read_some\\(\\): read\\(\\): Bad file descriptor\n$");
}

} // namespace
