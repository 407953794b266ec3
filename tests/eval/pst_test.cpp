/*
 * Tests the global table piece_square_value, which holds an opening and an endgame score for each
 * kind and square. evaluation_defaults and evaluation_set_option refill it, and the tests then
 * read it directly. The first test pins sampled entries; the others compare the table with itself,
 * with zero, or with a saved copy. Because the table outlives a test, each test restores the
 * defaults before measuring, and those that change options restore them again at the end.
 */
#include "eval/pst.h"

#include "eval/eval_fixture.h"

#include <gtest/gtest.h>

namespace {

// Squares count from a1 = 0 along the ranks to h8 = 63, so "e4" gives 3 * 8 + 4 = 28. The text
// must be a lower-case file and a digit from 1 to 8; nothing here checks it.
int32_t index_of(const char *square) {
    return (square[1] - '1') * 8 + (square[0] - 'a');
}

struct pst_case {
    // Even kinds are White's and the odd kind after each is Black's. Kinds 0 and 1 follow the pawn
    // weight, 10 and 11 the king weight in the opening.
    int32_t kind;
    const char *square;
    int32_t opening;
    int32_t endgame;
};

// Black's samples are White's with the rank mirrored and the sign changed: kind 2 on a1 is -50,
// -40, so kind 3 on a8 is 50, 40. Pawn entries on the first and last ranks are filled too, as a1
// and d8 show.
constexpr pst_case default_values[] = {
    {0, "e4", 25, 0},     {0, "d3", 15, 0},  {0, "a2", -15, 0},   {2, "a1", -50, -40},
    {2, "a8", -135, -40}, {2, "d5", 20, 10}, {4, "a1", -18, -18}, {4, "c1", -16, -9},
    {4, "d1", -14, -6},   {4, "d4", 8, 6},   {6, "a1", -6, 0},    {6, "d1", 3, 0},
    {8, "d1", -5, -8},    {8, "d4", 0, 8},   {10, "g1", 50, -48}, {10, "e1", 10, -24},
    {10, "e8", -70, -24}, {3, "a8", 50, 40}, {3, "a1", 135, 40},  {1, "e5", -25, 0},
    {0, "a1", -15, 0},    {0, "d8", 5, 0},
};

TEST(PstBuild, DefaultWeightsGiveTheBaseShapes) {
    evaluation_defaults();
    for (const pst_case &c : default_values) {
        const pst_pair &v = piece_square_value[c.kind][index_of(c.square)];
        EXPECT_EQ(v.opening, c.opening) << "kind " << c.kind << " " << c.square;
        EXPECT_EQ(v.endgame, c.endgame) << "kind " << c.kind << " " << c.square;
    }
}

struct weight_set {
    const char *activity;
    const char *king;
    const char *pawn;
};

// Besides the limits 0 and 400, uneven percentages are used because they leave remainders in the
// scaling, where a rounding that depends on the sign would show.
constexpr weight_set weight_sets[] = {
    {"100", "100", "100"}, {"37", "100", "100"}, {"0", "0", "0"},     {"400", "400", "400"},
    {"13", "77", "51"},    {"1", "399", "3"},    {"250", "5", "333"},
};

TEST(PstBuild, BlackRowsAreNegatedMirroredWhiteRowsUnderAnyWeights) {
    for (const weight_set &w : weight_sets) {
        evaluation_defaults();
        evaluation_set_option("Piece Square Activity", w.activity);
        evaluation_set_option("King Safety", w.king);
        evaluation_set_option("Pawn Structure", w.pawn);
        for (int32_t kind = 0; kind < 12; kind += 2) {
            for (int32_t i = 0; i < 64; ++i) {
                const pst_pair &white = piece_square_value[kind][i];
                // XOR with 56 flips the rank and keeps the file: a1 (0) pairs with a8 (56), e4
                // (28) with e5 (36).
                const pst_pair &black = piece_square_value[kind + 1][i ^ 56];
                ASSERT_EQ(black.opening, -white.opening) << w.activity << " " << kind << " " << i;
                ASSERT_EQ(black.endgame, -white.endgame) << w.activity << " " << kind << " " << i;
            }
        }
    }
    evaluation_defaults();
}

// Every entry equals its default value times the weight over 256, truncated toward zero.
TEST(PstBuild, ScalingTruncatesTowardZeroPerPhase) {
    evaluation_defaults();
    // At 100 percent the weight is 256, so this copy holds the unscaled values. It must be taken
    // before the options change.
    pst_pair base[12][64];
    std::memcpy(base, piece_square_value, sizeof base);
    evaluation_set_option("Piece Square Activity", "37");
    evaluation_set_option("King Safety", "200");
    evaluation_set_option("Pawn Structure", "63");
    // Adding 50 before dividing by 100 rounds to the nearest weight: 37 gives 95, 200 gives 512
    // and 63 gives 161.
    int32_t activity = (37 * 256 + 50) / 100, king = (200 * 256 + 50) / 100,
            pawn = (63 * 256 + 50) / 100;
    for (int32_t kind = 0; kind < 12; ++kind) {
        int32_t opening_weight = kind < 2 ? pawn : kind >= 10 ? king : activity;
        // King safety acts on the king's opening score alone; its endgame score follows activity
        // like the other pieces.
        int32_t endgame_weight = kind < 2 ? pawn : activity;
        for (int32_t i = 0; i < 64; ++i) {
            EXPECT_EQ(piece_square_value[kind][i].opening,
                      base[kind][i].opening * opening_weight / 256);
            EXPECT_EQ(piece_square_value[kind][i].endgame,
                      base[kind][i].endgame * endgame_weight / 256);
        }
    }
    EXPECT_EQ(piece_square_value[2][56].opening, -50); // -135 x 95 / 256, not -51
    EXPECT_EQ(piece_square_value[10][6].opening, 100); // king g1 doubled
    EXPECT_EQ(piece_square_value[10][6].endgame, -17); // -48 x 95 / 256: activity only
    evaluation_defaults();
}

TEST(PstBuild, ZeroActivityLeavesOnlyPawnsAndKingOpening) {
    evaluation_defaults();
    evaluation_set_option("Piece Square Activity", "0");
    // These flags prove that some pawn and king entries survive. Without them a table of zeros
    // would pass.
    bool pawn_nonzero = false, king_nonzero = false;
    for (int32_t kind = 0; kind < 12; ++kind) {
        for (int32_t i = 0; i < 64; ++i) {
            const pst_pair &v = piece_square_value[kind][i];
            if (kind < 2) {
                pawn_nonzero |= v.opening != 0;
                // The pawn weight is still full here, so this zero comes from the base values,
                // whereas the king's endgame zero below comes from the activity weight.
                EXPECT_EQ(v.endgame, 0);
            } else if (kind >= 10) {
                king_nonzero |= v.opening != 0;
                EXPECT_EQ(v.endgame, 0);
            } else {
                EXPECT_EQ(v.opening, 0) << kind << " " << i;
                EXPECT_EQ(v.endgame, 0) << kind << " " << i;
            }
        }
    }
    EXPECT_TRUE(pawn_nonzero);
    EXPECT_TRUE(king_nonzero);
    evaluation_defaults();
}

// Weights outside the announced 0..400 are held at the nearest limit.
TEST(PstBuild, OptionTextsOutsideTheLimitsAreClamped) {
    struct clamp_case {
        const char *text;
        const char *equivalent;
    };
    constexpr clamp_case cases[] = {
        {"99999999999999999999", "400"}, {"2147483647", "400"}, {"401", "400"}, {"-1", "0"},
        {"-99999999999", "0"},           {"junk", "0"},
    };
    for (const clamp_case &c : cases) {
        evaluation_defaults();
        evaluation_set_option("Piece Square Activity", c.equivalent);
        evaluation_set_option("King Safety", c.equivalent);
        evaluation_set_option("Pawn Structure", c.equivalent);
        // The expected table is built through the same options with an in-range text, so only the
        // reading of the out-of-range text is under test. Text without digits must act as 0.
        pst_pair expected[12][64];
        std::memcpy(expected, piece_square_value, sizeof expected);
        evaluation_set_option("Piece Square Activity", c.text);
        evaluation_set_option("King Safety", c.text);
        evaluation_set_option("Pawn Structure", c.text);
        EXPECT_EQ(std::memcmp(expected, piece_square_value, sizeof expected), 0) << c.text;
    }
    evaluation_defaults();
}

} // namespace
