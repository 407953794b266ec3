/*
 * Checks how option texts turn into the values the search works with. The tests store texts with
 * option_store, call settings_read, and then compare the global current_settings, so a store has
 * to be followed by a read before anything is expected of it. The check floor goes one step
 * further: settings_start_thread derives it for a single thread from the settings last read. Combo
 * texts and percentages are driven by small tables, while the integer limits come from the option
 * table.
 */
#include "search/settings.h"

#include "platform/options.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// The options are global, so each test starts from the defaults again. current_settings is not
// refreshed here; each test calls settings_read itself.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        option_load_defaults();
    }
};

TEST_F(SettingsTest, Defaults) {
    settings_read();
    const search_settings &s = current_settings;
    EXPECT_TRUE(s.null_move);
    EXPECT_FALSE(s.null_needs_eval);
    EXPECT_EQ(s.null_reduction, 3);
    EXPECT_TRUE(s.verification);
    EXPECT_FALSE(s.verification_endgame_only);
    EXPECT_EQ(s.verification_reduction, 5);
    EXPECT_TRUE(s.history_pruning);
    EXPECT_EQ(s.history_threshold, 11469);
    EXPECT_TRUE(s.futility_pruning);
    EXPECT_EQ(s.futility_margin, 100);
    EXPECT_EQ(s.futility_margin_wide, 200);
    EXPECT_TRUE(s.delta_pruning);
    EXPECT_EQ(s.delta_margin, 50);
    EXPECT_EQ(s.qsearch_check_plies, 1);
}

// on and restricted together give three states: always (true, false), never (false, false) and the
// middle value (true, true).
struct combo_case {
    const char *text;
    bool on;         // null_move / verification
    bool restricted; // null_needs_eval / verification_endgame_only
};

// The combo texts in any case; any other text behaves as the middle value.
constexpr combo_case null_cases[] = {
    {"Always", true, false},   {"ALWAYS", true, false},   {"Never", false, false},
    {"nEVER", false, false},   {"Fail High", true, true}, {"fail HIGH", true, true},
    {"sometimes", true, true}, {"", true, true},
};
// "Fail High" belongs to the other option, so here it is an unknown text and reads as the middle
// value, like "Endgame".
constexpr combo_case verification_cases[] = {
    {"Always", true, false},   {"always", true, false}, {"Never", false, false},
    {"NEVER", false, false},   {"Endgame", true, true}, {"eNdGaMe", true, true},
    {"Fail High", true, true},
};

TEST_F(SettingsTest, ComboTexts) {
    for (const combo_case &c : null_cases) {
        option_store("NullMove Pruning", c.text);
        settings_read();
        EXPECT_EQ(current_settings.null_move, c.on) << c.text;
        EXPECT_EQ(current_settings.null_needs_eval, c.restricted) << c.text;
    }
    for (const combo_case &c : verification_cases) {
        option_store("Verification Search", c.text);
        settings_read();
        EXPECT_EQ(current_settings.verification, c.on) << c.text;
        EXPECT_EQ(current_settings.verification_endgame_only, c.restricted) << c.text;
    }
}

TEST_F(SettingsTest, FlagsAndHistoryThreshold) {
    option_store("History Pruning", "false");
    option_store("Futility Pruning", "no");
    option_store("Delta Pruning", "YES");
    // The threshold is the percentage of 16384, rounded to nearest: 70 gives 11468.8 and so 11469,
    // 1 gives 163.84 and so 164, 99 gives 16220.16 and so 16220.
    const struct {
        const char *text;
        int32_t threshold;
    } thresholds[] = {{"0", 0}, {"1", 164}, {"70", 11469}, {"99", 16220}, {"100", 16384}};
    for (const auto &t : thresholds) {
        option_store("History Threshold", t.text);
        settings_read();
        EXPECT_EQ(current_settings.history_threshold, t.threshold) << t.text;
    }
    EXPECT_FALSE(current_settings.history_pruning);
    EXPECT_FALSE(current_settings.futility_pruning);
    EXPECT_TRUE(current_settings.delta_pruning);
}

// The setting an integer option feeds, as read after settings_read.
int32_t integer_setting(const char *option) {
    const std::string name = option;
    const search_settings &s = current_settings;
    if (name == "NullMove Reduction") {
        return s.null_reduction;
    }
    if (name == "Verification Reduction") {
        return s.verification_reduction;
    }
    if (name == "History Threshold") {
        // The division truncates, so the way back is exact at the limits but not everywhere: 99 is
        // held as 16220 and would come back as 98.
        return s.history_threshold * 100 / 16384; // back to percent at the limits 0 and 100
    }
    if (name == "Futility Margin") {
        return s.futility_margin;
    }
    if (name == "Extended Futility Margin") {
        return s.futility_margin_wide;
    }
    if (name == "Delta Margin") {
        return s.delta_margin;
    }
    // Any name without a branch above ends here, so an option added to the test's list needs its
    // own branch.
    return s.qsearch_check_plies;
}

// Values far beyond the limits the "uci" reply announces read as the nearest limit, the
// limits taken from the option table itself.
TEST_F(SettingsTest, IntegersClampedToTheAnnouncedLimits) {
    const char *options[] = {"NullMove Reduction",       "Verification Reduction",
                             "History Threshold",        "Futility Margin",
                             "Extended Futility Margin", "Delta Margin",
                             "Quiescence Check Plies"};
    for (const char *name : options) {
        const option_entry *row = option_table;
        // A null name ends the table. It is tested first because a std::string cannot be built
        // from a null pointer.
        while (row->option_name != nullptr && std::string(row->option_name) != name) {
            row++;
        }
        ASSERT_NE(row->option_name, nullptr) << name;
        int32_t low = 0, high = 0;
        ASSERT_EQ(std::sscanf(row->limits, "min %d max %d", &low, &high), 2) << name;
        option_load_defaults();
        option_store(name, "-1000000");
        settings_read();
        EXPECT_EQ(integer_setting(name), low) << name;
        // This number does not fit in 32 bits; it still has to read as the upper limit and not
        // wrap around.
        option_store(name, "99999999999");
        settings_read();
        EXPECT_EQ(integer_setting(name), high) << name;
        option_store(name, std::to_string(high).c_str());
        settings_read();
        EXPECT_EQ(integer_setting(name), high) << name;
    }
}

TEST_F(SettingsTest, CheckFloorPerThread) {
    option_store("Quiescence Check Plies", "2");
    settings_read();
    settings_start_thread(0);
    EXPECT_EQ(qsearch_check_floor[0].value, -1);
    option_store("Quiescence Check Plies", "0");
    settings_read();
    // The floor is 1 minus the check plies: 2 gave -1 for thread 0, and 0 gives 1 for the last
    // thread. Thread 0 keeps -1 because only the started thread's entry is written. With a
    // thread_cap of 1 both are the same entry, hence the condition below.
    settings_start_thread(thread_cap - 1);
    EXPECT_EQ(qsearch_check_floor[thread_cap - 1].value, 1);
    if (thread_cap > 1) {
        EXPECT_EQ(qsearch_check_floor[0].value, -1) << "another thread's floor changed";
    }
}

} // namespace
