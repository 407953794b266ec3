#include "eval/pieces.h"

#include "eval/evaluation_setup.h"

#include <gtest/gtest.h>

namespace {

class PiecesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        evaluation_start();
        evaluation_defaults();
    }
    board b;
};

struct piece_case {
    const char *fen;
    int32_t white_opening;
    int32_t white_endgame;
};

TEST_F(PiecesTest, WhitePieceTermsOnHandMadePositions) {
    const piece_case cases[] = {
        // Knights: 4 x (targets - 4).
        {"7k/8/8/8/3N4/8/8/K7 w - - 0 1", 16, 16},
        {"7k/8/8/8/8/8/8/N6K w - - 0 1", -8, -8},
        // Own man 0, enemy man 1, a square an enemy pawn guards 0 even with a man on it.
        {"7k/5p2/4r3/5n2/3N4/1P6/8/K7 w - - 0 1", 8, 8},
        // Outposts: two defenders 10 x 15 / 8, one defender 10.
        {"7k/8/8/3N4/2P1P3/8/8/K7 w - - 0 1", 16 + 18, 16},
        {"7k/8/8/3N4/2P5/8/8/K7 w - - 0 1", 16 + 10, 16},
        // An attacking pawn -6; one a push away -3, unless an own pawn stops the push.
        {"7k/8/4p3/3N4/2P5/8/8/K7 w - - 0 1", 16 + 10 - 6, 16},
        {"7k/4p3/8/3N4/2P5/8/8/K7 w - - 0 1", 12 + 10 - 3, 12},
        {"7k/4p3/4P3/3N4/2P5/8/8/K7 w - - 0 1", 12 + 10, 12},
        // Two attacking pawns -8 and two threatening ones -4.
        {"7k/8/2p1p3/3N4/2P5/8/8/K7 w - - 0 1", 16 + 10 - 8, 16},
        {"7k/2p1p3/8/3N4/2P5/8/8/K7 w - - 0 1", 8 + 10 - 4, 8},
        // An undefended knight gets neither bonus nor pressure.
        {"7k/8/4p3/3N4/8/8/8/K7 w - - 0 1", 16, 16},
        // Enemy pawns on both wings -8, passed pawns on both wings 8 more.
        {"7k/p6p/8/8/3N4/8/P6P/K7 w - - 0 1", 16, 16 - 8},
        {"7k/p6p/8/8/3N4/8/8/K7 w - - 0 1", 16, 16 - 16},
        // Bishops: forward diagonals plus one unless both backward squares hold own pawns.
        {"7k/8/8/8/8/8/1P1P4/2B1K3 w - - 0 1", -15, -15},
        {"6k1/8/8/8/3B4/2P1P3/8/K7 w - - 0 1", 15, 15},
        {"7k/8/5p2/8/3B4/8/8/K7 w - - 0 1", 10, 10},
        // Rooks: 14 free squares on an open file; an own pawn on the file costs 10.
        {"7k/8/8/8/3R4/8/8/K7 w - - 0 1", 14 + 10, 28 + 10},
        {"7k/8/8/8/3R4/8/3P4/K7 w - - 0 1", 10 - 10, 20 - 10},
        {"7k/3p4/8/8/3R4/8/8/K7 w - - 0 1", 12, 24},
        // The 7th rank with the king on the 8th, though Black has no pawn on its 2nd rank.
        {"7k/3R4/8/8/8/8/8/K7 w - - 0 1", 14 + 10 + 20, 28 + 10 + 40},
        {"8/3R1p2/8/8/8/8/7k/K7 w - - 0 1", 10 - 10 + 20 + 20, 20 - 10 + 20 + 40},
        {"8/3R4/7k/8/8/8/8/K7 w - - 0 1", 14 + 10, 28 + 10},
        // The enemy king's file (+20) and its neighbours (+10), when its king safety is on;
        // the queen on b1 adds 10 - (5 + 7) = -2.
        {"6k1/6p1/8/8/6R1/8/8/KQ6 w - - 0 1", 12 + 20 - 2, 24 - 2},
        {"6k1/6p1/8/8/7R/8/8/KQ6 w - - 0 1", 24 + 10 - 2, 38 - 2},
        {"6k1/6p1/8/8/5R2/8/8/K6Q w - - 0 1", 24 + 10 + 2, 38 + 2},
        {"6k1/6p1/8/8/6R1/8/8/K7 w - - 0 1", 12, 24},
        // Queens: nearness to the enemy king, and the 7th rank.
        {"6Qk/8/8/8/8/8/8/K7 b - - 0 1", 9, 9},
        {"7k/7Q/8/8/8/8/8/K7 b - - 0 1", 9 + 10, 9 + 20},
        {"7k/8/8/8/3p4/8/8/Q6K w - - 0 1", -4, -4},
    };
    for (const auto &c : cases) {
        board_from_fen(&b, c.fen);
        pawn_entry pawns;
        material_entry material;
        pawn_probe(&pawns, &b, 0);
        material_probe(&material, &b, 0);
        int32_t opening[2];
        int32_t endgame[2];
        eval_pieces(&b, &pawns, &material, opening, endgame);
        EXPECT_EQ(opening[0], c.white_opening) << c.fen;
        EXPECT_EQ(endgame[0], c.white_endgame) << c.fen;
    }
}

} // namespace
