/*
 * Checks that option texts reach the evaluation's global weights, margins and lazy flag, and that
 * two lookup tables indexed by cell code hold the right units. The fixture loads default options
 * and builds the tables before each of its tests; set_option then changes one option and the test
 * reads the global it feeds. The percent conversion needs no such state and is tested without the
 * fixture.
 */
#include "eval/weights.h"

#include "platform/options.h"

#include <gtest/gtest.h>

namespace {

void set_option(const char *name, const char *value) {
    // Storing comes first, because eval_read_options carries the stored texts over to the globals
    // that the tests read.
    option_store(name, value);
    eval_read_options();
}

class WeightsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        option_load_defaults();
        eval_setup_tables();
    }
    // The globals outlive the fixture, so the defaults are loaded and then read back; otherwise
    // the last weights set would leak into later tests.
    void TearDown() override {
        option_load_defaults();
        eval_read_options();
    }
};

TEST(WeightsPercent, ConvertsAsTheOptionTableRounds) {
    struct percent_case {
        int32_t percent;
        int32_t weight;
    };
    constexpr percent_case cases[] = {{100, 256},  {50, 128}, {37, 95},  {1, 3},
                                      {400, 1024}, {0, 0},    {163, 417}};
    for (const auto &c : cases)
        EXPECT_EQ(eval_percent_to_weight(c.percent), c.weight) << c.percent;
}

TEST_F(WeightsTest, DefaultsGiveFullWeights) {
    EXPECT_EQ(piece_activity_weight, 256);
    EXPECT_EQ(king_safety_weight, 256);
    EXPECT_EQ(passed_pawn_weight, 256);
    EXPECT_TRUE(lazy_eval_enabled);
    // Margins are kept as given, not converted to parts of 256 like the weights.
    EXPECT_EQ(lazy_eval_margin, 200);
    EXPECT_EQ(lazy_mobility_margin, 125);
}

// Values outside the announced limits are clamped to them, so no text can make the weighted
// terms overflow.
TEST_F(WeightsTest, OptionValuesAreClampedToTheirAnnouncedLimits) {
    struct clamp_case {
        const char *name;
        const char *value;
        // Points at the global the option feeds, read only after set_option has run. Weights are
        // expected after conversion, so "12abc" reads as 12 and becomes 31, while margins stop at
        // 0 and 900 unconverted.
        int32_t *target;
        int32_t expected;
    };
    const clamp_case cases[] = {
        {"Piece Activity", "0", &piece_activity_weight, 0},
        {"Piece Activity", "400", &piece_activity_weight, 1024},
        {"Piece Activity", "401", &piece_activity_weight, 1024},
        {"Piece Activity", "-50", &piece_activity_weight, 0},
        {"King Safety", "2147483647", &king_safety_weight, 1024},
        {"King Safety", "99999999999999999999", &king_safety_weight, 1024},
        {"Passed Pawns", "-2147483648", &passed_pawn_weight, 0},
        {"Passed Pawns", "12abc", &passed_pawn_weight, 31},
        {"Quon Lazy Eval Margin", "350", &lazy_eval_margin, 350},
        {"Quon Lazy Eval Margin", "100000", &lazy_eval_margin, 900},
        {"Quon Lazy Eval Margin", "-1", &lazy_eval_margin, 0},
        {"Quon Lazy Eval Mobility Margin", "5000", &lazy_mobility_margin, 900},
    };
    for (const auto &c : cases) {
        set_option(c.name, c.value);
        EXPECT_EQ(*c.target, c.expected) << c.name << " = " << c.value;
    }
}

TEST_F(WeightsTest, LazyEvalFlagTakesOnlyTheThreeTrueWords) {
    struct flag_case {
        const char *value;
        bool expected;
    };
    // The trailing carriage return in the last case makes the word false, so a match must cover
    // the whole text.
    constexpr flag_case cases[] = {{"Yes", true},    {"1", true}, {"TRUE", true},   {"on", false},
                                   {"false", false}, {"", false}, {"true\r", false}};
    for (const auto &c : cases) {
        set_option("Quon Lazy Eval", c.value);
        EXPECT_EQ(lazy_eval_enabled, c.expected) << '"' << c.value << '"';
    }
}

TEST_F(WeightsTest, MobilityUnitCountsEmptyCellsAndEnemyMenOnly) {
    // Every byte value is tried, so an unused code with a stray unit is caught as well. In the
    // lists below, White's men have odd codes and Black's even ones, and 0 is an empty cell; row 0
    // therefore counts the even list.
    for (int32_t code = 0; code < 256; code++) {
        const bool white_target = code == 0 || code == 10 || code == 18 || code == 34 ||
                                  code == 66 || code == 98 || code == 130;
        const bool black_target = code == 0 || code == 5 || code == 17 || code == 33 ||
                                  code == 65 || code == 97 || code == 129;
        EXPECT_EQ(mobility_unit[0][code], white_target ? 1 : 0) << code;
        EXPECT_EQ(mobility_unit[1][code], black_target ? 1 : 0) << code;
    }
}

TEST_F(WeightsTest, KingAttackUnitWeighsPiecesByKind) {
    for (int32_t code = 0; code < 256; code++) {
        int32_t expected = 0;
        // Both colours of a kind weigh the same. The other men's codes, 5, 10, 129 and 130, must
        // stay at 0, as must the empty cell.
        if (code == 17 || code == 18 || code == 33 || code == 34)
            expected = 1;
        else if (code == 65 || code == 66)
            expected = 2;
        else if (code == 97 || code == 98)
            expected = 4;
        EXPECT_EQ(king_attack_unit[code], expected) << code;
    }
    EXPECT_EQ(king_attack_weight[1], 0);
}

} // namespace
