#include "eval/passed.h"

#include "eval/evaluation_setup.h"

#include <gtest/gtest.h>

namespace {

class PassedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        evaluation_start();
        evaluation_defaults();
    }
    board b;
};

struct passed_case {
    const char *fen;
    int32_t white_opening;
    int32_t white_endgame;
    int32_t black_opening;
    int32_t black_endgame;
};

TEST_F(PassedTest, PassedPawnValues) {
    const passed_case cases[] = {
        // 2nd rank: 10 and exactly 20 (the curve is 0 there), runaway or not.
        {"7k/8/8/8/8/8/P7/K7 w - - 0 1", 10, 20, 0, 0},
        // e6, free stop square, Black keeps a knight: x = 180 - 30 + 80 = 230.
        {"k7/8/4P3/8/8/8/8/4K2n w - - 0 1", 46, 20 + (230 * 154 + 128) / 256, 0, 0},
        // The runaway a5 pawn: 920 - 35 + 140 = 1025, with either side to move.
        {"7k/8/8/P7/8/8/8/7K w - - 0 1", 28, 20 + 308, 0, 0},
        {"7k/8/8/P7/8/8/8/7K b - - 0 1", 28, 20 + 308, 0, 0},
        // Any enemy piece rules out the runaway: a free stop square gives 180.
        {"7k/8/8/P7/8/8/8/6Kn w - - 0 1", 28, 20 + (290 * 77 + 128) / 256, 0, 0},
        // Own king in front of the rook pawn: no square rule, no escort, stop square taken.
        {"8/K7/P7/8/8/8/8/7k w - - 0 1", 46, 20 + (260 * 154 + 128) / 256, 0, 0},
        // A stop square the rook wins costs the 180: base 120, x = 120 - 30 + 80.
        {"k3r3/8/4P3/8/8/8/8/4K3 w - - 0 1", 46, 20 + (170 * 154 + 128) / 256, 0, 0},
        // Only the leading pawn of a file counts, once.
        {"7k/8/8/P7/P7/8/8/7K w - - 0 1", 28, 20 + 308, 0, 0},
        // Black's passer on its 6th rank (a3), mirror of White's a6 with the king in front.
        {"7K/8/8/8/8/p7/k7/8 b - - 0 1", 0, 0, 46, 20 + (260 * 154 + 128) / 256},
        // Both sides' passers on their 2nd ranks.
        {"4k3/1p6/8/8/8/8/6P1/4K3 w - - 0 1", 10, 20 + 0, 10, 20},
    };
    for (const auto &c : cases) {
        board_from_fen(&b, c.fen);
        pawn_entry pawns;
        pawn_probe(&pawns, &b, 0);
        int32_t opening[2];
        int32_t endgame[2];
        eval_passed_pawns(&b, &pawns, opening, endgame);
        EXPECT_EQ(opening[0], c.white_opening) << c.fen;
        EXPECT_EQ(endgame[0], c.white_endgame) << c.fen;
        EXPECT_EQ(opening[1], c.black_opening) << c.fen;
        EXPECT_EQ(endgame[1], c.black_endgame) << c.fen;
    }
}

struct runaway_case {
    const char *fen;
    int32_t colour;
    int32_t square;
    bool unstoppable;
};

TEST_F(PassedTest, UnstoppableTestUsesTheSquareRuleAndTheEscort) {
    const runaway_case cases[] = {
        // From the 2nd rank the square rule counts from the 3rd: five moves to a8.
        {"4k3/8/8/8/8/8/P7/7K w - - 0 1", 0, SQUARE_A2, false},
        {"5k2/8/8/8/8/8/P7/7K w - - 0 1", 0, SQUARE_A2, false},
        {"6k1/8/8/8/8/8/P7/7K w - - 0 1", 0, SQUARE_A2, true},
        // The defender to move gains a tempo.
        {"6k1/8/8/8/8/P7/8/7K w - - 0 1", 0, SQUARE_A3, true},
        {"6k1/8/8/8/8/P7/8/7K b - - 0 1", 0, SQUARE_A3, false},
        // The escort: king next to both the pawn and the promotion square.
        {"1k6/8/P1K5/8/8/8/8/8 w - - 0 1", 0, SQUARE_A6, false},
        {"3k4/1K6/2P5/8/8/8/8/8 w - - 0 1", 0, SQUARE_C6, true},
        {"3k4/1K6/1P6/8/8/8/8/8 w - - 0 1", 0, SQUARE_B6, true},
        // ...but not a king on the rook pawn's own file.
        {"8/K7/P7/8/8/8/8/2k5 w - - 0 1", 0, SQUARE_A6, false},
        // Black's pawns run down the board.
        {"7K/8/8/8/8/8/p7/7k b - - 0 1", 1, SQUARE_A2, true},
        {"8/8/8/8/p7/8/2K5/7k w - - 0 1", 1, SQUARE_A4, false},
        {"6K1/8/8/8/p7/8/8/7k w - - 0 1", 1, SQUARE_A4, true},
    };
    for (const auto &c : cases) {
        board_from_fen(&b, c.fen);
        EXPECT_EQ(eval_passer_unstoppable(&b, c.colour, c.square), c.unstoppable) << c.fen;
    }
}

} // namespace
