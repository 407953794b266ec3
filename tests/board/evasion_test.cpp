#include "board/evasion.h"

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/rules.h"
#include "support/position_setup.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct evasion_case {
    const char *fen;
    const char *legal;  // movegen_legal_evasions
    const char *pseudo; // movegen_pseudo_evasions
};

constexpr evasion_case evasion_cases[] = {
    // Rook check down the open e-file: king steps, the promoting capture, blocks by bishop and
    // knight, then the rook's block; e1e2 only in pseudo-legal mode, e1e0 never.
    {"4r2k/5P2/8/R7/8/2N5/8/4KB2 w - - 0 1",
     "e1d1 e1d2 e1f2 f7e8q f7e8n f7e8r f7e8b f1e2 c3e2 c3e4 a5e5",
     "e1d1 e1d2 e1e2 e1f2 f7e8q f7e8n f7e8r f7e8b f1e2 c3e2 c3e4 a5e5"},
    // Double check: king moves only, also in pseudo-legal mode.
    {"4r2k/8/8/8/8/R2n4/8/4K3 w - - 0 1", "e1d1 e1f1 e1d2", "e1d1 e1f1 e1d2 e1e2 e1f2"},
    // The checker has just advanced two squares: en passant comes after the king moves and
    // the pawn captures and before the piece captures; a pawn checker gives no blocks.
    {"7k/8/8/2PpP3/1N2K3/8/8/8 w - d6 0 1", "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6 c5d6 b4d5",
     "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6 c5d6 b4d5"},
    // Blocks run from the king towards the checker; a block on the last rank promotes.
    {"r6K/2P5/8/8/8/8/8/k7 w - - 0 1", "h8g7 h8h7 c7c8q c7c8n c7c8r c7c8b",
     "h8g7 h8h7 h8g8 c7c8q c7c8n c7c8r c7c8b"},
    // A knight checker cannot be blocked; a pinned defender may not take it in legal mode.
    {"4r2k/8/8/8/8/3n4/4B3/4K3 w - - 0 1", "e1d1 e1f1 e1d2", "e1d1 e1f1 e1d2 e1f2 e2d3"},
    // Pawn blocks: a single push, and a double push over an empty square.
    {"7k/8/8/b7/8/8/1PP5/4K3 w - - 0 1", "e1d1 e1f1 e1e2 e1f2 c2c3 b2b4",
     "e1d1 e1f1 e1d2 e1e2 e1f2 c2c3 b2b4"},
    // En passant onto the checking line blocks it (a set-up position: no game reaches it).
    {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1", "b5a4 b5b4 b5a5 b5b6 b5c6 e4d3",
     "b5a4 b5b4 b5c4 b5a5 b5c5 b5b6 b5c6 e4d3"},
    // The same block would open the king's rank to the rook: pseudo-legal only.
    {"8/8/8/8/2kPp2R/8/8/4KQ2 b - d3 0 1", "c4b3 c4c3 c4b4 c4d4 c4d5",
     "c4b3 c4c3 c4d3 c4b4 c4d4 c4c5 c4d5 e4d3"},
};

TEST(EvasionTest, EvasionOrders) {
    for (const evasion_case &c : evasion_cases) {
        static board b;
        test_board_from_fen(&b, c.fen);
        check_record checks;
        attack_find_checkers(&checks, &b);
        ASSERT_GT(checks.checker_count, 0) << c.fen;
        move_list list;
        movegen_legal_evasions(&list, &b, &checks);
        EXPECT_EQ(test_moves_text(&list), c.legal) << c.fen;
        movegen_pseudo_evasions(&list, &b, &checks);
        EXPECT_EQ(test_moves_text(&list), c.pseudo) << c.fen;
    }
}

TEST(EvasionTest, LegalMovesDropPinnedMovesAndKeepOrder) {
    static board b;
    test_board_from_fen(&b, "4r2k/8/8/8/8/2N5/4B3/4K3 w - - 0 1");
    move_list list;
    movegen_legal_moves(&list, &b);
    EXPECT_EQ(test_moves_text(&list), "e1d1 e1f1 e1d2 e1f2 c3b1 c3d1 c3a2 c3a4 c3e4 c3b5 c3d5");
}

// Taking the checking pawn en passant empties d5, which opens the bishop's diagonal to the
// king; the capturing pawn itself is not pinned, so only making the move shows it.
TEST(EvasionTest, EnPassantEvasionThatExposesTheKingIsNotLegal) {
    static board b;
    test_board_from_fen(&b, "8/5b2/8/3pP3/2K5/8/8/k7 w - d6 0 1");
    check_record checks;
    attack_find_checkers(&checks, &b);
    ASSERT_EQ(checks.checker_count, 1);
    move_list list;
    movegen_pseudo_evasions(&list, &b, &checks);
    EXPECT_NE(test_moves_text(&list).find("e5d6"), std::string::npos);
    movegen_legal_evasions(&list, &b, &checks);
    EXPECT_EQ(test_moves_text(&list).find("e5d6"), std::string::npos);
    for (int32_t i = 0; i < list.count; ++i) {
        undo_record undo;
        makemove_apply(&b, list.moves[i], &undo);
        EXPECT_TRUE(board_mover_king_safe(&b)) << test_move_text(list.moves[i]);
        makemove_revert(&b, list.moves[i], &undo);
    }
    // With every king move blocked the two en-passant captures are the only candidates, and
    // both open the diagonal: mate, though neither capturing pawn is pinned.
    test_board_from_fen(&b, "8/5b2/8/1NPpP3/1PKP4/1PPP4/8/k7 w - d6 0 1");
    attack_find_checkers(&checks, &b);
    ASSERT_EQ(checks.checker_count, 1);
    movegen_pseudo_evasions(&list, &b, &checks);
    EXPECT_EQ(test_moves_text(&list), "c4d5 e5d6 c5d6");
    movegen_legal_evasions(&list, &b, &checks);
    EXPECT_EQ(test_moves_text(&list), "");
    EXPECT_FALSE(movegen_any_legal_evasion(&b, &checks));
    EXPECT_TRUE(board_checkmated(&b));
}

TEST(EvasionTest, AnyLegalEvasionStopsAtTheFirst) {
    static board b;
    test_board_from_fen(&b, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    check_record checks;
    attack_find_checkers(&checks, &b);
    EXPECT_FALSE(movegen_any_legal_evasion(&b, &checks));
    test_board_from_fen(&b, "R5k1/6pp/8/8/8/8/8/6K1 b - - 0 1");
    attack_find_checkers(&checks, &b);
    EXPECT_TRUE(movegen_any_legal_evasion(&b, &checks));
}

struct quiet_check_case {
    const char *fen;
    const char *moves; // movegen_quiet_checks
};

constexpr quiet_check_case quiet_check_cases[] = {
    // Discovered checks by the knight; the rook, blocked by it, adds nothing.
    {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4d2 e4f2 e4c3 e4g3 e4c5 e4g5 e4d6 e4f6"},
    // Discovered, then direct by a piece, then a pawn push.
    {"4k3/8/5P2/8/4N3/8/8/K3RB2 w - - 0 1", "e4d2 e4f2 e4c3 e4g3 e4c5 e4g5 e4d6 f1b5 f6f7"},
    // Pawn checks towards file h first; no double push through an occupied square.
    {"8/8/8/4k3/8/3P4/3P1P2/K7 w - - 0 1", "f2f4 d3d4"},
    // A king between its rook and the enemy king checks only by leaving the rank.
    {"8/8/8/8/R1K4k/8/8/8 w - - 0 1", "c4b3 c4c3 c4d3 c4b5 c4c5 c4d5"},
    // A blocking pawn on its seventh rank gives nothing here: its push promotes.
    {"8/R1P4k/8/8/8/8/8/K7 w - - 0 1", ""},
    // A blocking pawn whose push leaves the diagonal discovers check, double push included.
    {"8/8/8/8/7k/8/5P2/4B1K1 w - - 0 1", "f2f3 f2f4"},
    // Castling whose rook lands on the king's file; a man on the file spoils it.
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "h1f1 h1h8 e1g1"},
    {"5k2/8/8/5p2/8/8/8/4K2R w K - 0 1", "h1h8"},
    // Black to move: the same rules mirrored.
    {"k3r3/8/8/4n3/8/8/8/4K3 b - - 0 1", "e5d3 e5f3 e5c4 e5g4 e5c6 e5g6 e5d7 e5f7"},
};

TEST(EvasionTest, QuietCheckOrders) {
    for (const quiet_check_case &c : quiet_check_cases) {
        static board b;
        test_board_from_fen(&b, c.fen);
        move_list list;
        movegen_quiet_checks(&list, &b);
        EXPECT_EQ(test_moves_text(&list), c.moves) << c.fen;
    }
}

} // namespace
