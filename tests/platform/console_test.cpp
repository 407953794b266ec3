/*
 * Tests the console helpers: number parsing, random and rounding functions, text comparison and
 * ownership, line input and output, and process exit. The pure functions run through tables of
 * cases. The stream tests supply real descriptors: a temporary file for reading lines, captured
 * standard output for writing, and a pipe laid over descriptor 0 for polling. Functions that end
 * the process run as death tests, so that only a child process exits.
 */
#include "platform/console.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

struct int64_case {
    const char *text;
    int64_t value;
};

// Leading white space and one sign are accepted, digits are read up to the first other character,
// and no digits give 0. The cases one past each limit matter most: INT64_MIN has a magnitude one
// above INT64_MAX, so it can't be parsed as a positive value and then negated.
constexpr int64_case int64_cases[] = {
    {"0", 0},
    {"12345", 12345},
    {"  -42", -42},
    {"+7", 7},
    {"12abc", 12},
    {"abc", 0},
    {"", 0},
    {"-", 0},
    {"9223372036854775807", INT64_MAX},
    {"9223372036854775808", INT64_MAX},
    {"99999999999999999999999999", INT64_MAX},
    {"-9223372036854775808", INT64_MIN},
    {"-9223372036854775809", INT64_MIN},
    {"-99999999999999999999999999", INT64_MIN},
    {"\t\n 5000000000", 5000000000},
};

TEST(Console, ParseInt64SaturatesInsteadOfOverflowing) {
    for (const int64_case &c : int64_cases) {
        EXPECT_EQ(platform_parse_int64(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(platform_parse_int64(nullptr), 0);
}

TEST(Console, RandomBelowStaysInRange) {
    platform_seed_random();
    // The checks are on range only, so they hold for any seed. Bounds of 0, 1 and below leave no
    // choice and must give 0.
    for (int i = 0; i < 2000; i++) {
        EXPECT_EQ(platform_random_below(0), 0);
        EXPECT_EQ(platform_random_below(1), 0);
        int32_t r = platform_random_below(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
        // The largest bound would expose a result that overflows into negative numbers.
        int32_t big = platform_random_below(INT32_MAX);
        EXPECT_GE(big, 0);
        EXPECT_LT(big, INT32_MAX);
    }
    EXPECT_EQ(platform_random_below(-5), 0);
}

// Halves go up, not away from zero: -2.5 + 0.5 has the floor -2, while -2.51 + 0.5 = -2.01 has the
// floor -3. A rounding such as std::lround would give -3 for both.
TEST(Console, NearestIntRoundsHalfUp) {
    EXPECT_EQ(platform_nearest_int(2.5), 3);
    EXPECT_EQ(platform_nearest_int(2.49), 2);
    EXPECT_EQ(platform_nearest_int(-2.5), -2);
    EXPECT_EQ(platform_nearest_int(-2.51), -3);
}

struct nocase_case {
    const char *a;
    const char *b;
    bool equal;
};

constexpr nocase_case nocase_cases[] = {
    {"Hash", "hash", true},
    {"NUMBER OF THREADS", "Number of Threads", true},
    {"Hash", "Hash ", false},
    {"Hash", "Has", false},
    {"Hash\r", "Hash", false},
    {"", "", true},
    // Bytes above 127 must go through tolower as unsigned values and compare as themselves.
    {"\xc4\xe4\xff", "\xc4\xe4\xff", true},
    {"\xc4", "\xe4", false},
    {"\xff", "", false},
};

TEST(Console, TextEqualNocase) {
    for (const nocase_case &c : nocase_cases) {
        EXPECT_EQ(text_equal_nocase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        // The swapped call makes the shorter text come first as well as second, so a comparison
        // that stops at the end of just one argument fails.
        EXPECT_EQ(text_equal_nocase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(Console, TextHelpers) {
    EXPECT_TRUE(text_is_empty(nullptr));
    EXPECT_TRUE(text_is_empty(""));
    EXPECT_FALSE(text_is_empty(" "));
    char *held = nullptr;
    text_assign(&held, "first");
    EXPECT_STREQ(held, "first");
    // Releasing the old text before copying the new one would read freed memory here.
    text_assign(&held, held); // assigning the held text to itself keeps it
    EXPECT_STREQ(held, "first");
    text_assign(&held, "second");
    EXPECT_STREQ(held, "second");
    text_release(&held);
    EXPECT_EQ(held, nullptr);
    // The first release left the pointer null, so a second one must do nothing instead of freeing
    // twice.
    text_release(&held);
    EXPECT_EQ(held, nullptr);
}

// Reads every line of the given input with a buffer of the given size.
std::vector<std::string> read_lines(const std::string &input, int32_t size) {
    FILE *stream = tmpfile();
    EXPECT_NE(stream, nullptr);
    fwrite(input.data(), 1, input.size(), stream);
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it.
    rewind(stream);
    std::vector<char> buffer(static_cast<size_t>(size));
    std::vector<std::string> lines;
    // The size includes the terminating null, so a piece holds at most size - 1 characters. Each
    // one is copied out, since the next read reuses the buffer.
    while (my_file_read_line(stream, buffer.data(), size)) {
        lines.emplace_back(buffer.data());
    }
    // Reading again after the end must go on reporting the end.
    EXPECT_FALSE(my_file_read_line(stream, buffer.data(), size));
    fclose(stream);
    return lines;
}

struct carriage_return_case {
    const char *line;
    const char *kept;
};

constexpr carriage_return_case carriage_return_cases[] = {
    {"isready\r", "isready"},
    {"isready\r\r", "isready\r"}, // one only, as a text-mode read drops it
    {"\r", ""},
    {"", ""},
    {"is\rready", "is\rready"},
};

// What the Windows builds do to the end of each line; the Linux build keeps it.
TEST(Console, DropFinalCarriageReturnRemovesOneAtTheEnd) {
    for (const carriage_return_case &c : carriage_return_cases) {
        std::string line = c.line;
        line.push_back('\0');
        // The length leaves out the terminator. For the empty line it is 0, so there is no last
        // character to look at.
        text_drop_final_carriage_return(line.data(), std::strlen(c.line));
        EXPECT_STREQ(line.c_str(), c.kept) << '"' << c.line << '"';
    }
}

TEST(Console, ReadLineKeepsCarriageReturnAndSplitsLongLines) {
    EXPECT_EQ(read_lines("uci\r\nisready\n", 64), (std::vector<std::string>{"uci\r", "isready"}));
    // An empty line in the middle is a line and not the end, and a last line without a newline is
    // still delivered.
    EXPECT_EQ(read_lines("a\n\nlast", 64), (std::vector<std::string>{"a", "", "last"}));
    EXPECT_EQ(read_lines("", 64), std::vector<std::string>{});
    std::string long_line(70000, 'x');
    // A buffer of 65536 takes 65535 characters, and the remaining 4465 arrive as the next line.
    // The newline closes that second piece without producing an empty third.
    std::vector<std::string> parts = read_lines(long_line + "\n", 65536);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size(), 65535u);
    EXPECT_EQ(parts[1].size(), 70000u - 65535u);
}

TEST(Console, OutputLineWritesOneLineAndCutsOverlongOnes) {
    testing::internal::CaptureStdout();
    output_line("uciok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "uciok\n");

    // With the prefix this makes 65008 characters, which must exceed OUTPUT_LINE_LIMIT for the cut
    // to happen. The newline is added beyond the limit, hence the + 1 below.
    std::string huge(65000, 'v');
    testing::internal::CaptureStdout();
    output_line("default %s", huge.c_str());
    std::string written = testing::internal::GetCapturedStdout();
    ASSERT_EQ(written.size(), static_cast<size_t>(OUTPUT_LINE_LIMIT) + 1);
    EXPECT_EQ(written.compare(0, 8, "default "), 0);
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(written.find('\n'), written.size() - 1);

    // Text of exactly the limit must come through whole, which guards against cutting one
    // character too early.
    std::string exact(OUTPUT_LINE_LIMIT, 'e');
    testing::internal::CaptureStdout();
    output_line("%s", exact.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), exact + "\n");
}

// Puts a pipe in place of standard input for one test.
struct stdin_pipe {
    // A duplicate of the original standard input, kept so that it can be put back; write_end is
    // the side the test writes to. Both are -1 until the pipe is opened.
    int saved = -1;
    int write_end = -1;
};

void stdin_pipe_open(stdin_pipe *p) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The original must be duplicated before dup2 replaces descriptor 0, or it could not be
    // restored. Afterwards descriptor 0 is the pipe's read end, so the extra descriptor ends[0]
    // can be closed.
    p->saved = dup(0);
    dup2(ends[0], 0);
    close(ends[0]);
    p->write_end = ends[1];
}

void stdin_pipe_close(stdin_pipe *p) {
    close(p->write_end);
    // Putting the original back on descriptor 0 also closes the pipe's read end.
    dup2(p->saved, 0);
    close(p->saved);
}

TEST(Console, InputAvailableSeesWaitingBytesWithoutBlocking) {
    stdin_pipe p;
    stdin_pipe_open(&p);
    EXPECT_FALSE(input_available());
    ASSERT_EQ(write(p.write_end, "stop\n", 5), 5);
    EXPECT_TRUE(input_available());
    char drained[8];
    // Reading the descriptor directly takes exactly the five bytes and leaves nothing in a stdio
    // buffer, so the next check sees an empty pipe.
    ASSERT_EQ(read(0, drained, sizeof drained), 5);
    EXPECT_FALSE(input_available());
    // A closed writer counts as waiting input: the read that follows meets the end.
    close(p.write_end);
    // stdin_pipe_close will close write_end, so it gets a fresh descriptor in place of the one
    // just closed.
    p.write_end = dup(p.saved);
    EXPECT_TRUE(input_available());
    stdin_pipe_close(&p);
}

TEST(ConsoleDeathTest, FatalWritesItsMessageAndExitsWithOne) {
    // The pattern is matched against standard error, and its brackets are escaped because it is a
    // regular expression.
    EXPECT_EXIT(platform_fatal("parse_go(): missing argument\n"), testing::ExitedWithCode(1),
                "^parse_go\\(\\): missing argument\n$");
}

TEST(ConsoleDeathTest, ExitNowEndsWithTheStatus) {
    // Simply returning from the call would fail the test, even though the status is 0.
    EXPECT_EXIT(platform_exit_now(0), testing::ExitedWithCode(0), "");
}

} // namespace
