#include "eval/pawns.h"

#include <gtest/gtest.h>

#include "eval/eval_fixture.h"

namespace {

TEST(PawnBitTables, RankTablesMatchTheirDefinitions) {
    eval_fixture_tables();
    for (int32_t r = 0; r < 16; ++r) {
        int32_t below = 0, above = 0, bit = 0, next1 = 0, next2 = 0, next3 = 0;
        for (int32_t s = 4; s <= 11; ++s) {
            if (r < 4 || r > 11)
                continue;
            int32_t b = 1 << (s - 4);
            if (s < r)
                below |= b;
            if (s > r)
                above |= b;
            if (s == r)
                bit = b;
            if (s == r + 1)
                next1 |= b;
            if (s > r && s <= r + 2)
                next2 |= b;
            if (s > r && s <= r + 3)
                next3 |= b;
        }
        EXPECT_EQ(rank_bit[r], bit) << r;
        EXPECT_EQ(ranks_below[r], below) << r;
        EXPECT_EQ(ranks_at_or_below[r], below | bit) << r;
        EXPECT_EQ(ranks_above[r], above) << r;
        EXPECT_EQ(ranks_at_or_above[r], above | bit) << r;
        EXPECT_EQ(next_rank[r], next1) << r;
        EXPECT_EQ(next_two_ranks[r], next2) << r;
        EXPECT_EQ(next_three_ranks[r], next3) << r;
    }
    EXPECT_EQ(next_two_ranks[10], 128);
    EXPECT_EQ(next_three_ranks[9], 192);
    EXPECT_EQ(ranks_at_or_above[4], 255);
}

TEST(PawnBitTables, MaskTablesMatchTheirDefinitions) {
    eval_fixture_tables();
    for (int32_t m = 0; m < 256; ++m) {
        int32_t mirrored = 0;
        for (int32_t i = 0; i < 8; ++i)
            if (m & (1 << i))
                mirrored |= 1 << (7 - i);
        EXPECT_EQ(mask_lowest_rank[m], m ? 4 + __builtin_ctz(m) : 11) << m;
        EXPECT_EQ(mask_highest_rank[m], m ? 4 + 31 - __builtin_clz(m) : 4) << m;
        EXPECT_EQ(mask_bit_count[m], __builtin_popcount(m)) << m;
        EXPECT_EQ(mask_mirrored[m], mirrored) << m;
    }
}

TEST(PawnBlend, RisesFromLowToHighByRank) {
    eval_fixture_tables();
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 9), 46);
    EXPECT_EQ(pawn_blend_by_rank(70, 10, 9), 35);
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 5), 10);
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 6), 10);
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 10), 70);
    EXPECT_EQ(pawn_blend_by_rank(0, 1025, 7), 104);
}

} // namespace
