// The driver's stop rules between two root searches, with the root state set by hand: which
// of them ends a search at which share of the soft limit. A timed search would see the same
// rules only through the machine's speed.
#include "search/driver.h"

#include "search/records.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The rows pin the margin at 150 from both sides: 300 over 150 is a gap of 150 and counts as
// obvious, while 300 over 151 is 149 and does not. The gap decides and not the sign, since -100
// over -250 is again 150.
TEST(SearchObviousMove, TheBestMoveMustStandFarAboveTheSecond) {
    struct obvious_case {
        int32_t count;
        int16_t first;
        int16_t second;
        bool obvious;
    } cases[] = {
        {2, 300, 150, true}, // the margin exactly
        {2, 300, 151, false},  {3, 500, -200, true}, {2, 40, 30, false},
        {2, -100, -250, true}, {1, 900, 0, false}, // one legal move is forced, not obvious
        {0, 0, 0, false},
    };
    for (const obvious_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " moves, " + std::to_string(c.first) + " over " +
                     std::to_string(c.second));
        // The braces zero the list, so whatever the loop body leaves unset does not vary from row
        // to row.
        move_list moves{};
        moves.count = c.count;
        moves.values[0] = c.first;
        // The second value is written even when the count is 1 or 0. The row with one move thus
        // shows a gap of 900 and still has to come out false, which proves that the count is
        // looked at before the values.
        moves.values[1] = c.second;
        EXPECT_EQ(search_move_obvious(&moves), c.obvious);
    }
}

struct stop_case {
    const char *name;
    double elapsed; // thread 0's, against a soft limit of 10 s
    bool obvious_move;
    bool score_fell_before;
    bool best_changed;
    bool stops;
};

// With a soft limit of 10 s, a fifth is 2.0 s and 0.6 is 6.0 s. The rows stand in pairs around
// each threshold, such as 1.9 against 2.0 and 5.9 against 6.0, so a shifted share or a strict
// comparison makes one of them fail.
const stop_case stop_cases[] = {
    {"an obvious move before a fifth of the soft limit", 1.9, true, false, true, false},
    {"an obvious move at a fifth of the soft limit", 2.0, true, false, true, true},
    {"an obvious move ends the search even while the score falls", 2.5, true, true, true, true},
    {"no obvious move at a fifth of the soft limit", 2.0, false, false, false, false},
    {"no obvious move just before 0.6 of the soft limit", 5.9, false, false, false, false},
    {"a stable root search at 0.6 of the soft limit", 6.0, false, false, false, true},
    {"a changed best move at 0.6 of the soft limit", 6.0, false, false, true, false},
    {"a fallen score at 0.6 of the soft limit", 6.0, false, true, false, false},
    {"a changed best move at the soft limit", 10.0, false, false, true, true},
    {"a fallen score at the soft limit", 10.0, false, true, true, false},
    {"a fallen score long after the soft limit", 30.0, false, true, false, false},
};

// The tests write to globals of the search, so the fixture resets them on both sides: before a
// test to start from a known state, and after it so that no limits or flags reach the next one.
class SearchTimeRules : public testing::Test {
  protected:
    void SetUp() override {
        search_reset();
    }
    void TearDown() override {
        search_reset();
    }

    // Fills thread 0's slot of the shared root states and returns a pointer to it, so a second
    // call overwrites what the first one set up. Clearing the reached flag here matters because
    // the table loop uses the same slot for each row, and one stop would otherwise carry over.
    static root_state *root_with(const stop_case &c) {
        root_state *root = &root_states[0];
        root->obvious_move = c.obvious_move;
        root->score_fell_before = c.score_fell_before;
        root->best_changed = c.best_changed;
        root->limit_reached = false;
        progress_by_thread[0].elapsed = c.elapsed;
        return root;
    }
};

TEST_F(SearchTimeRules, EachRuleEndsTheSearchAtItsShareOfTheSoftLimit) {
    current_request.limits.has_time_limit = true;
    current_request.limits.soft_seconds = 10.0;
    // The hard limit lies above the longest time in the table, 30 s, so no row comes near it and
    // the outcome rests on the soft limit.
    current_request.limits.hard_seconds = 40.0;
    for (const stop_case &c : stop_cases) {
        SCOPED_TRACE(c.name);
        root_state *root = root_with(c);
        search_apply_time_rules(root);
        EXPECT_EQ(root->limit_reached, c.stops);
    }
}

TEST_F(SearchTimeRules, NoTimeLimitNoStopAndAReachedLimitStands) {
    const stop_case obvious_late = {"", 100.0, true, false, false, false};
    // No time limit has been set at this point, so this half depends on the reset in SetUp. An
    // obvious move at 100 s would be far past each share if a limit were in force.
    root_state *root = root_with(obvious_late);
    search_apply_time_rules(root);
    EXPECT_FALSE(root->limit_reached);

    current_request.limits.has_time_limit = true;
    current_request.limits.soft_seconds = 10.0;
    // At 0.5 s of 10 no rule asks for a stop. The flag raised by hand must survive the call, so
    // the rules may raise it but not lower it.
    const stop_case early = {"", 0.5, false, true, true, false};
    root = root_with(early);
    root->limit_reached = true; // the depth limit, say
    search_apply_time_rules(root);
    EXPECT_TRUE(root->limit_reached);
}

} // namespace
