#include "search/score.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct table_case {
    int32_t score;
    int32_t height;
    int32_t stored; // score_to_table
    int32_t back;   // score_from_table of the stored value at the same height
};

constexpr table_case table_cases[] = {
    // The band edges themselves never shift.
    {29744, 10, 29744, 29744},
    {-29744, 10, -29744, -29744},
    {3000, 5, 3000, 3000},
    {-3000, 5, -3000, -3000},
    // Just inside the bands.
    {29745, 10, 29755, 29745},
    {-29745, 10, -29755, -29745},
    {3001, 5, 3201, 3001},
    {-3001, 5, -3201, -3001},
    // A stored mate may lie outside the window.
    {-29999, 3, -30002, -29999},
    {30000, 255, 30255, 30000},
    {-30000, 255, -30255, -30000},
    // A large advantage that would shift into the mate band stops at its edge and reads back
    // as that edge, never as a mate.
    {29000, 30, 29744, 29744},
    {-29000, 30, -29744, -29744},
    {29743, 1, 29744, 29744},
    {28000, 43, 29720, 28000},
    {22568, 255, 29744, 29744},
};

TEST(ScoreTest, TableConversionsAtTheBandEdges) {
    for (const table_case &c : table_cases) {
        EXPECT_EQ(score_to_table(c.score, c.height), c.stored) << c.score << " at " << c.height;
        EXPECT_EQ(score_from_table(c.stored, c.height), c.back) << c.stored << " at " << c.height;
    }
}

// Over every score and height: height 0 changes nothing, the stored form fits the table's 16
// bits, a mate stays a mate and a non-mate a non-mate, and reading back restores the score
// except where the advantage was saturated at the mate edge.
TEST(ScoreTest, ConversionsOverTheWholeRange) {
    for (int32_t v = -SCORE_LIMIT; v <= SCORE_LIMIT; v++) {
        ASSERT_EQ(score_to_table(v, 0), v);
        ASSERT_EQ(score_from_table(v, 0), v);
        for (int32_t h = 1; h < 256; h += 7) {
            const int32_t stored = score_to_table(v, h);
            ASSERT_LE(stored, INT16_MAX) << v << " at " << h;
            ASSERT_GE(stored, INT16_MIN) << v << " at " << h;
            ASSERT_EQ(score_shows_mate(stored), score_shows_mate(v)) << v << " at " << h;
            const int32_t back = score_from_table(stored, h);
            const bool saturated =
                (stored == SCORE_MATE_THRESHOLD || stored == -SCORE_MATE_THRESHOLD) && stored != v;
            if (saturated) {
                ASSERT_EQ(back, stored) << v << " at " << h;
            } else {
                ASSERT_EQ(back, v) << v << " at " << h;
            }
        }
    }
}

struct mate_case {
    int32_t score;
    int32_t moves;
};

constexpr mate_case mate_cases[] = {
    {30000, 0}, {-30000, 0}, {29744, 0}, {-29744, 0},  {0, 0},       {29745, 128}, {-29745, -127},
    {29999, 1}, {29998, 1},  {29997, 2}, {-29998, -1}, {-29996, -2}, {-29999, 0},  {29990, 5},
};

TEST(ScoreTest, MateMoves) {
    for (const mate_case &c : mate_cases) {
        EXPECT_EQ(score_mate_moves(c.score), c.moves) << c.score;
    }
}

TEST(ScoreTest, MateTestAndPredicates) {
    EXPECT_FALSE(score_shows_mate(29744));
    EXPECT_FALSE(score_shows_mate(-29744));
    EXPECT_TRUE(score_shows_mate(29745));
    EXPECT_TRUE(score_shows_mate(-29745));
    EXPECT_TRUE(score_in_range(30000));
    EXPECT_TRUE(score_in_range(-30000));
    EXPECT_FALSE(score_in_range(30001));
    EXPECT_FALSE(score_in_range(SCORE_UNSET));
    EXPECT_TRUE(score_window_valid(-30000, 30000));
    EXPECT_FALSE(score_window_valid(5, 5));
    EXPECT_FALSE(score_window_valid(6, 5));
    EXPECT_FALSE(score_window_valid(-30001, 0));
    EXPECT_FALSE(score_window_valid(0, 30001));
}

} // namespace
