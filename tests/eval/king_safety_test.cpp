#include "eval/king_safety.h"

#include "eval/evaluation_setup.h"

#include <gtest/gtest.h>

namespace {

class KingSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        evaluation_start();
        evaluation_defaults();
    }
    board b;
};

struct shelter_case {
    const char *fen;
    int32_t square;
    int32_t colour;
    int32_t charge;
};

TEST_F(KingSafetyTest, ShelterChargesFollowTheNearestPawnInFront) {
    const shelter_case cases[] = {
        // Full cover on the 2nd rank costs the floor of 11, not 0.
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", SQUARE_G1, 0, 11},
        {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", SQUARE_G1, 0, 72 + 36 + 36},
        {"6k1/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", SQUARE_G1, 0, 22},
        // Storm: an enemy pawn on its 4th rank adds 10, on its 6th 30.
        {"6k1/8/8/6p1/8/8/5PPP/6K1 w - - 0 1", SQUARE_G1, 0, 11 + 10},
        {"6k1/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", SQUARE_G1, 0, 11 + 30},
        // A pawn past its 6th rank storms nothing.
        {"6k1/8/8/8/8/8/7p/6K1 w - - 0 1", SQUARE_G1, 0, 72 + 36 + 36},
        // The king's own rank does not count: a king on e3 pays for the pawn on e4.
        {"4k3/8/8/8/4P3/4K3/8/8 w - - 0 1", SQUARE_E3, 0, 40 + 36 + 36},
        // Pawns behind the square do not shelter it.
        {"4k3/8/8/8/8/4K3/3PPP2/8 w - - 0 1", SQUARE_E3, 0, 72 + 36 + 36},
        // Row 1 toward the edge of b1, row 0 toward the centre: 27 and 26 for 5th-rank pawns.
        {"k7/8/8/P1P5/8/8/1P6/1K6 w - - 0 1", SQUARE_B1, 0, 0 + 27 + 26},
        {"k7/8/8/2P1P3/8/8/8/3K4 w - - 0 1", SQUARE_D1, 0, 72 + 27 + 27},
        {"K7/8/8/8/8/8/1P6/k7 b - - 0 1", SQUARE_A8, 1, 72 + 36},
        // A king on the e-file takes row 1 on both sides: after 1.d3 the d-pawn costs 9 (row
        // 0 would say 14).
        {"rnbqkbnr/pppppppp/8/8/8/3P4/PPP1PPPP/RNBQKBNR b KQkq - 0 1", SQUARE_E1, 0, 0 + 9 + 0},
        // Black's view mirrors White's.
        {"6k1/5p1p/6p1/8/8/8/8/6K1 b - - 0 1", SQUARE_G8, 1, 22},
        {"6k1/5ppp/8/8/6P1/8/8/6K1 b - - 0 1", SQUARE_G8, 1, 11 + 10},
        // Any square may be asked, not only the king's.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", SQUARE_B1, 0, 11},
    };
    for (const auto &c : cases) {
        board_from_fen(&b, c.fen);
        EXPECT_EQ(eval_king_shelter(&b, c.square, c.colour), c.charge) << c.fen;
    }
}

struct safety_case {
    const char *fen;
    int32_t white;
    int32_t black;
};

TEST_F(KingSafetyTest, KingSafetyAddsShelterStormAndAttack) {
    const safety_case cases[] = {
        // Both may castle: e1, g1 and b1 all cost 11.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -11, -11},
        // Without an enemy queen and two pieces the term is off.
        {"4k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/r2QK2r w - - 0 1", 0, 0},
        // Two knights in the zone: 2 x 20 x 128 / 256.
        {"q6k/pp6/8/8/7n/4n3/5PPP/6K1 w - - 0 1", -11 - 20, 0},
        // Queen, rook and bishop: 7 x 20 x 192 / 256.
        {"k4r2/8/1b6/7q/8/8/5PPP/6K1 w - - 0 1", -11 - 105, 0},
        // One attacker alone, however heavy, costs nothing.
        {"k7/8/8/7q/8/8/5PPP/n5K1 w - - 0 1", -11, 0},
        // A storming pawn on g5 counts inside the shelter and again on the king's files.
        {"k7/q7/1n6/6p1/8/8/5PPP/6K1 w - - 0 1", -(11 + 10) - 10, 0},
        // The shelter is the mean of where the king stands and the best square it may castle to.
        {"r3k2r/pppqpppp/8/8/8/8/PPP3PP/R3K2R w KQkq - 0 1", -(144 + 11) / 2, 0},
        // King side only: the g-file square is judged (11), not the c-file one (144).
        {"r2qk3/8/8/8/8/8/5PPP/4K2R w K - 0 1", -(108 + 11) / 2, 0},
        {"4k2r/5ppp/8/8/8/8/8/R2QK3 b k - 0 1", 0, -(108 + 11) / 2},
    };
    for (const auto &c : cases) {
        board_from_fen(&b, c.fen);
        material_entry material;
        material_probe(&material, &b, 0);
        int32_t ks[2];
        eval_king_safety(&b, &material, ks);
        EXPECT_EQ(ks[0], c.white) << c.fen;
        EXPECT_EQ(ks[1], c.black) << c.fen;
    }
}

} // namespace
