#include "board/see.h"

#include "board/evasion.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "support/position_setup.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct see_case {
    const char *fen;
    const char *move;
    int32_t value;
};

constexpr see_case see_cases[] = {
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},
    {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -225},
    // The rook behind each capturer joins as an x-ray.
    {"3r1k2/3r4/8/3p4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", -400},
    // The bishop behind the queen joins and recaptures.
    {"4k3/8/5p2/4r3/3Q4/8/1B6/K7 w - - 0 1", "d4e5", -400},
    // A quiet move onto an attacked square.
    {"4k3/8/8/3p4/8/8/8/2R1K3 w - - 0 1", "c1c4", -500},
    // Promotions: the promoted man is what the defender takes.
    {"7r/P7/8/8/8/8/8/k3K3 w - - 0 1", "a7a8q", -100},
    {"7r/P7/8/8/8/8/8/k3K3 w - - 0 1", "a7a8n", -100},
    {"7r/P7/8/8/8/8/8/k3K3 w - - 0 1", "a7a8r", -100},
    // A pawn recapturing on the last rank counts as a queen, so the knight does not take.
    {"1r5k/P2n4/8/8/8/8/8/1R4K1 w - - 0 1", "b1b8", 500},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
    // The file the taken pawn opens lets the white rook behind it recapture on d6.
    {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
    {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},
    // Recapturing a king ends the exchange.
    {"4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1d2", -9900},
    // Black to move.
    {"4k3/8/8/3p4/4P3/5P2/8/4K3 b - - 0 1", "d5e4", 0},
    {"4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "d5e4", 100},
};

move_code move_of(const board *b, const char *text) {
    return move_parse_text(text, b);
}

TEST(SeeTest, Cases) {
    for (const see_case &c : see_cases) {
        static board b;
        test_board_from_fen(&b, c.fen);
        static board before;
        before = b;
        EXPECT_EQ(see_of_move(move_of(&b, c.move), &b), c.value) << c.fen << " " << c.move;
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << "the board was changed";
    }
}

TEST(SeeTest, OfSquare) {
    static board b;
    test_board_from_fen(&b, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(see_of_square(&b, SQUARE_D5, COLOUR_WHITE), 325);
    EXPECT_EQ(see_of_square(&b, SQUARE_A3, COLOUR_WHITE), 0);
    test_board_from_fen(&b, "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(see_of_square(&b, SQUARE_D5, COLOUR_WHITE), 225);
}

// Sixteen white men attack d5 at once, more than fifteen slots would hold.
TEST(SeeTest, SixteenAttackersOfOneSquare) {
    static board b;
    test_board_from_fen(&b, "7k/2N1N3/1NQQQN2/2QpK3/1NQQQN2/2N1N3/8/8 b - - 0 1");
    see_list list;
    list.count = 0;
    see_collect_attackers(&list, &b, SQUARE_D5, COLOUR_WHITE);
    EXPECT_EQ(list.count, 16);
    // The cheapest first: the last entries are knights, the king comes first.
    EXPECT_EQ(b.cell[list.squares[0]], PIECE_WHITE_KING);
    EXPECT_EQ(b.cell[list.squares[15]], PIECE_WHITE_KNIGHT);
    EXPECT_EQ(see_of_square(&b, SQUARE_D5, COLOUR_WHITE), 100);
}

} // namespace

namespace {

// Every pseudo-legal move of the position and of the positions two plies on: the bounded test
// must give exactly the comparison of the whole exchange, for thresholds around the values
// the search asks about.
void compare_bounded_walk(board *b, int32_t depth, int32_t *compared) {
    move_list list;
    movegen_pseudo_moves(&list, b);
    for (int32_t i = 0; i < list.count; ++i) {
        const move_code m = list.moves[i];
        const int32_t value = see_of_move(m, b);
        for (const int32_t threshold : {-1000, -101, -100, -99, -1, 0, 1, 100, 500}) {
            ASSERT_EQ(see_move_below(m, b, threshold), value < threshold)
                << test_move_text(m) << " value " << value << " threshold " << threshold;
            ++*compared;
        }
    }
    if (depth == 0) {
        return;
    }
    move_list legal;
    movegen_legal_moves(&legal, b);
    for (int32_t i = 0; i < legal.count; ++i) {
        undo_record undo;
        makemove_apply(b, legal.moves[i], &undo);
        compare_bounded_walk(b, depth - 1, compared);
        makemove_revert(b, legal.moves[i], &undo);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

} // namespace

TEST(SeeTest, BoundedTestAgreesWithTheWholeExchange) {
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
        "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11",
        "1r5k/P2n4/8/8/8/8/8/1R4K1 w - - 0 1",
        "3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1",
        "n1r1r1k1/1P3pp1/8/8/8/8/1p4PP/N1R1R1K1 w - - 0 1",
    };
    int32_t compared = 0;
    for (const char *fen : fens) {
        static board b;
        test_board_from_fen(&b, fen);
        compare_bounded_walk(&b, 2, &compared);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_GT(compared, 100000);
}
