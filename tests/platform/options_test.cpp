/*
 * Checks the engine's option store against a hand-written copy of its table: row order, kinds,
 * defaults, limits and the text announced to the controller. Values are held as text in one table
 * shared by the whole process, so the fixture loads the defaults before each of its tests, and the
 * death test loads them itself. The tests write through option_store and read the value back raw,
 * as a flag or as a number. The expected rows are used twice, once against the table and once to
 * build the announced list.
 */
#include "platform/options.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct option_row {
    const char *name;
    const char *kind;
    const char *default_value;
    const char *limits;
    // False keeps the row out of option_send_list's output; the option can still be stored and
    // read by name, as "Quon Exchange Bonus" is below.
    bool listed;
};

// The table the controller sees, row by row.
constexpr option_row expected_rows[] = {
    {"Hash", "spin", "16", "min 4 max 1024", true},
    {"Search Time", "spin", "0", "min 0 max 3600", true},
    {"Search Depth", "spin", "0", "min 0 max 20", true},
    {"Ponder", "check", "false", "", true},
    {"OwnBook", "check", "true", "", true},
    {"BookFile", "string", "performance.bin", "", true},
    {"MultiPV", "spin", "1", "min 1 max 10", true},
    {"NullMove Pruning", "combo", "Always", "var Always var Fail High var Never", true},
    {"NullMove Reduction", "spin", "3", "min 1 max 4", true},
    {"Verification Search", "combo", "Always", "var Always var Endgame var Never", true},
    {"Verification Reduction", "spin", "5", "min 1 max 6", true},
    {"History Pruning", "check", "true", "", true},
    {"History Threshold", "spin", "70", "min 0 max 100", true},
    {"Futility Pruning", "check", "true", "", true},
    {"Futility Margin", "spin", "100", "min 0 max 500", true},
    {"Extended Futility Margin", "spin", "200", "min 0 max 900", true},
    {"Delta Pruning", "check", "true", "", true},
    {"Delta Margin", "spin", "50", "min 0 max 500", true},
    {"Quiescence Check Plies", "spin", "1", "min 0 max 2", true},
    {"Material", "spin", "100", "min 0 max 400", true},
    {"Piece Activity", "spin", "100", "min 0 max 400", true},
    {"Piece Square Activity", "spin", "100", "min 0 max 400", true},
    {"King Safety", "spin", "100", "min 0 max 400", true},
    {"Pawn Structure", "spin", "100", "min 0 max 400", true},
    {"Passed Pawns", "spin", "100", "min 0 max 400", true},
    {"Quon Lazy Eval", "check", "true", "", true},
    {"Quon Lazy Eval Margin", "spin", "200", "min 0 max 900", true},
    {"Quon Lazy Eval Mobility Margin", "spin", "125", "min 0 max 900", true},
    {"Quon Exchange Bonus", "spin", "20", "min 0 max 100", false},
    {"Quon Extended History Pruning", "check", "false", "", true},
    {"Quon History Threshold", "spin", "40", "min 0 max 100", false},
    {"Quon King Pawn Endgame Bonus", "spin", "30", "min 0 max 100", true},
    {"Quon Rook Pawn Endgame Penalty", "spin", "10", "min 0 max 100", true},
    {"Number of Threads", "spin", "1", "min 1 max 16", true},
};

class Options : public testing::Test {
  protected:
    // Stores from one test would otherwise still be in the table when the next test reads it.
    void SetUp() override {
        option_load_defaults();
    }
};

TEST_F(Options, TableHoldsEveryRowInOrderThenTheEndRow) {
    // An option added to the table without a row here stops the build, and the loop below can
    // index both arrays by the same number.
    static_assert(sizeof expected_rows / sizeof expected_rows[0] == OPTION_COUNT);
    for (int i = 0; i < OPTION_COUNT; i++) {
        const option_entry &row = option_table[i];
        const option_row &want = expected_rows[i];
        // ASSERT rather than EXPECT: a null name is the end mark, so a table that ends early stops
        // the test here.
        ASSERT_NE(row.option_name, nullptr) << i;
        EXPECT_STREQ(row.option_name, want.name);
        EXPECT_STREQ(row.kind, want.kind) << want.name;
        EXPECT_STREQ(row.default_value, want.default_value) << want.name;
        EXPECT_STREQ(row.limits, want.limits) << want.name;
        EXPECT_EQ(row.listed != 0, want.listed) << want.name;
        EXPECT_STREQ(row.current_value, want.default_value) << want.name;
    }
    // The array holds one entry more than OPTION_COUNT, and its null name marks the end.
    EXPECT_EQ(option_table[OPTION_COUNT].option_name, nullptr);
}

TEST_F(Options, StoreMatchesNamesWithoutRegardToCase) {
    EXPECT_TRUE(option_store("hash", "64"));
    EXPECT_STREQ(option_get("Hash"), "64");
    EXPECT_EQ(option_int("HASH"), 64);
    EXPECT_TRUE(option_store("quon exchange bonus", "33"));
    EXPECT_EQ(option_int("Quon Exchange Bonus"), 33);
    // Case is the one difference a name may have: a prefix, a longer name, or a blank or carriage
    // return at either end is refused, as nothing is trimmed.
    for (const char *near_miss : {"Has", "Hash ", "Hash\r", " Hash", "", "Hashes"}) {
        EXPECT_FALSE(option_store(near_miss, "1")) << '"' << near_miss << '"';
    }
    // The refused stores carried "1", so a value still at 64 shows that none of them reached the
    // row.
    EXPECT_STREQ(option_get("Hash"), "64");
}

struct flag_case {
    const char *value;
    bool flag;
};

constexpr flag_case flag_cases[] = {
    {"true", true},     {"TRUE", true},   {"True", true},    {"yes", true},    {"YeS", true},
    {"1", true},        {"false", false}, {"no", false},     {"0", false},     {"on", false},
    {"enabled", false}, {"", false},      {"true\r", false}, {" true", false}, {"11", false},
};

// The stored text must equal true, yes or 1 as a whole, in either case. Everything else reads as
// false without an error, including "on", "11" and a true word with a blank or carriage return
// attached.
TEST_F(Options, FlagReadsOnlyTheThreeTrueWords) {
    for (const flag_case &c : flag_cases) {
        option_store("Ponder", c.value);
        EXPECT_EQ(option_flag("Ponder"), c.flag) << '"' << c.value << '"';
    }
}

struct int_case {
    const char *value;
    int32_t number;
};

// Leading blanks and a sign are accepted, and reading stops at the first character that is not a
// digit, so "12abc" gives 12 and "abc" gives 0. Numbers beyond 32 bits stop at the nearest end of
// the range instead of wrapping: 2147483648 gives 2147483647.
constexpr int_case int_cases[] = {
    {"12abc", 12},
    {"abc", 0},
    {"", 0},
    {"5000", 5000},
    {"  -3", -3},
    {"+9", 9},
    {"64\r", 64},
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},
    {"99999999999999999999", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"-99999999999999999999", INT32_MIN},
};

// The limits column is text for the controller and binds neither the store nor the read: 5000
// comes back as 5000 although Hash announces a maximum of 1024.
TEST_F(Options, IntReadsBaseTenWithoutRangeTest) {
    for (const int_case &c : int_cases) {
        option_store("Hash", c.value);
        EXPECT_EQ(option_int("Hash"), c.number) << '"' << c.value << '"';
    }
}

TEST_F(Options, TextIsTheHeldValue) {
    option_store("BookFile", "my book.bin");
    EXPECT_STREQ(option_text("bookfile"), "my book.bin");
    // Compares the two pointers, not the characters: both calls must return the same held text.
    EXPECT_EQ(option_text("BookFile"), option_get("BookFile"));
}

TEST_F(Options, SendListAnnouncesCurrentValues) {
    option_store("Hash", "64");
    testing::internal::CaptureStdout();
    option_send_list();
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (const option_row &row : expected_rows) {
        if (!row.listed) {
            continue;
        }
        // The word "default" in the announced line is followed by the value held now, so Hash,
        // stored as 64 above, is expected as "default 64" and not "default 16".
        std::string value = std::strcmp(row.name, "Hash") == 0 ? "64" : row.default_value;
        // Gives, for example, "option name Hash type spin default 64 min 4 max 1024". A row with
        // empty limits ends right after its value, with no trailing blank.
        expected += std::string("option name ") + row.name + " type " + row.kind + " default " +
                    value + (row.limits[0] != '\0' ? std::string(" ") + row.limits : "") + "\n";
    }
    EXPECT_EQ(out, expected);
}

TEST_F(Options, LoadingDefaultsAgainRestoresThem) {
    option_store("MultiPV", "7");
    option_load_defaults();
    EXPECT_STREQ(option_get("MultiPV"), "1");
}

// The statement runs in a child process, which must exit with code 1 and print exactly this
// message. Reading an unknown name ends the program, whereas storing to one just returns false.
TEST(OptionsDeathTest, UnknownNameIsFatal) {
    option_load_defaults();
    EXPECT_EXIT(option_get("Hashes"), testing::ExitedWithCode(1),
                "^option_get\\(\\): unknown option \"Hashes\"\n$");
}

} // namespace
