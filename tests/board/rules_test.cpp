#include "board/rules.h"

#include "board/makemove.h"
#include "support/position_setup.h"

#include <gtest/gtest.h>

namespace {

struct draw_case {
    const char *fen;
    bool drawn;
};

constexpr draw_case fifty_move_cases[] = {
    // On the hundredth half-move a mate stands; an escape from check or no check is a draw.
    {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 1", false},
    {"R5k1/6pp/8/8/8/8/8/6K1 b - - 100 1", true},
    {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 100 1", true},
    // Past it, always a draw.
    {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 101 1", true},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 150 1", true},
    // Clocks below four never repeat; zero keys standing for the FEN's earlier moves never
    // match a real key.
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 3 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 37 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99 1", false},
};

TEST(RulesTest, FiftyMoveRule) {
    for (const draw_case &c : fifty_move_cases) {
        static board b;
        test_board_from_fen(&b, c.fen);
        EXPECT_EQ(board_draw_by_rule(&b), c.drawn) << c.fen;
    }
}

void play(board *b, const char *moves[], int count) {
    for (int i = 0; i < count; ++i) {
        const move_code m = test_legal_move(b, moves[i]);
        ASSERT_NE(m, MOVE_NONE) << moves[i];
        undo_record undo;
        makemove_apply(b, m, &undo);
    }
}

TEST(RulesTest, RepetitionAfterKnightsReturn) {
    static board b;
    test_board_from_fen(&b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const char *moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    play(&b, moves, 3);
    EXPECT_FALSE(board_draw_by_rule(&b));
    play(&b, moves + 3, 1);
    EXPECT_TRUE(board_draw_by_rule(&b));
    // A pawn move resets the clock: nothing before it repeats.
    const char *more[] = {"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8"};
    play(&b, more, 6);
    EXPECT_TRUE(board_draw_by_rule(&b));
}

// Distances: even ones from four up to the clock, never odd ones.
TEST(RulesTest, RepetitionLooksBackEvenDistancesUpToTheClock) {
    static board b;
    struct distance_case {
        int clock;
        int distance;
        bool drawn;
    };
    const distance_case cases[] = {
        {6, 4, true},  {6, 6, true}, {5, 4, true},  {5, 6, false}, {6, 3, false},
        {6, 5, false}, {8, 8, true}, {8, 2, false}, {4, 4, true},
    };
    for (const distance_case &c : cases) {
        test_board_from_fen(&b, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 10 1");
        b.halfmove_clock = c.clock;
        b.key_history[b.key_history_size - c.distance] = b.position_key;
        EXPECT_EQ(board_draw_by_rule(&b), c.drawn) << c.clock << " " << c.distance;
    }
}

TEST(RulesTest, NullMoveHidesEarlierPositions) {
    static board b;
    test_board_from_fen(&b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const char *moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    play(&b, moves, 4);
    undo_record null_undo;
    makemove_apply_null(&b, &null_undo);
    EXPECT_FALSE(board_draw_by_rule(&b));
    makemove_revert_null(&b, &null_undo);
    EXPECT_TRUE(board_draw_by_rule(&b));
}

TEST(RulesTest, MateAndStalemate) {
    static board b;
    struct end_case {
        const char *fen;
        bool in_check;
        bool mated;
        bool stalemated;
    };
    const end_case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true, true, false},
        {"R5k1/6pp/8/8/8/8/8/6K1 b - - 0 1", true, false, false},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false, true},
        {"7k/8/8/8/8/8/8/K4Q2 b - - 0 1", false, false, false},
        // A rook check along the first rank with an escape to c2.
        {"4k3/3n4/8/8/8/8/3PPP2/2RK2r1 w - - 0 1", true, false, false},
        // Double check: taking one checker does not help, and the king cannot move.
        {"8/8/8/8/8/3Q4/PPn5/K3r2k w - - 0 1", true, true, false},
    };
    for (const end_case &c : cases) {
        test_board_from_fen(&b, c.fen);
        EXPECT_EQ(board_in_check(&b), c.in_check) << c.fen;
        EXPECT_EQ(board_checkmated(&b), c.mated) << c.fen;
        EXPECT_EQ(board_stalemated(&b), c.stalemated) << c.fen;
    }
}

TEST(RulesTest, MoverKingSafe) {
    static board b;
    test_board_from_fen(&b, "4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1");
    const move_code m = test_legal_move(&b, "e1d1");
    ASSERT_NE(m, MOVE_NONE);
    undo_record undo;
    makemove_apply(&b, m, &undo);
    EXPECT_TRUE(board_mover_king_safe(&b));
    makemove_revert(&b, m, &undo);
    // A pseudo-legal bishop move leaves the king attacked.
    const move_code pinned = move_parse_text("e2d3", &b);
    makemove_apply(&b, pinned, &undo);
    EXPECT_FALSE(board_mover_king_safe(&b));
    makemove_revert(&b, pinned, &undo);
}

} // namespace
