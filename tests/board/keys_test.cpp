#include "board/keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "support/board_setup.h"

namespace {

constexpr const char *start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The book format's published example positions and their keys.
struct book_key_case {
    const char *moves;
    const char *fen;
    zobrist_key key;
};
const book_key_case book_key_cases[] = {
    {"", start_fen, 0x463B96181691FC9CULL},
    {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL},
    {"e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
     0x0756B94461C50FB0ULL},
    {"e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
     0x662FAFB965DB29D4ULL},
    {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     0x22A48B5A8E47FF78ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
     0x652A607CA3F242C1ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
     0x00FDD303C946BDD9ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
     0x3C8123EA7B067637ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3",
     "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5C3F9B829B279560ULL},
};

class KeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_board_tables_ready();
    }
};

TEST_F(KeysTest, PublishedKeysFromFen) {
    static board b;
    for (const book_key_case &c : book_key_cases) {
        board_from_fen(&b, c.fen);
        EXPECT_EQ(b.position_key, c.key) << c.fen;
    }
}

TEST_F(KeysTest, PublishedKeysByMakingTheMoves) {
    static board b;
    for (const book_key_case &c : book_key_cases) {
        board_from_fen(&b, start_fen);
        std::istringstream moves(c.moves);
        std::string text;
        while (moves >> text) {
            const move_code m = move_parse_text(text.c_str(), &b);
            ASSERT_NE(m, MOVE_NONE) << text;
            undo_record undo;
            makemove_apply(&b, m, &undo);
        }
        EXPECT_EQ(b.position_key, c.key) << c.moves;
        EXPECT_TRUE(test_board_consistent(&b)) << c.moves;
    }
}

TEST_F(KeysTest, CastleCombinations) {
    EXPECT_EQ(castle_key_combo[0], 0u);
    EXPECT_EQ(castle_key_combo[15], 0x7B3A2DABD781AFE9ULL);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(castle_key_combo[r], key_castle_rights(r));
        for (int s = 0; s < 16; ++s) {
            EXPECT_EQ(castle_key_combo[r] ^ castle_key_combo[s], castle_key_combo[r ^ s]);
        }
    }
}

TEST_F(KeysTest, KingsOnlyAndPieceSwaps) {
    static board b;
    board_from_fen(&b, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(b.pawn_structure_key, 0u);
    EXPECT_EQ(b.kind_count_key, zobrist_random[160] ^ zobrist_random[176]);

    static board a, c;
    board_from_fen(&a, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    board_from_fen(&c, "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1");
    EXPECT_NE(a.position_key, c.position_key);
    EXPECT_NE(a.pawn_structure_key, c.pawn_structure_key);
    EXPECT_EQ(a.kind_count_key, c.kind_count_key);
}

TEST_F(KeysTest, KindCountKeyDependsOnlyOnCounts) {
    static board a, c;
    board_from_fen(&a, "r3k3/1p6/8/8/8/8/3P4/4K2N b - - 0 1");
    board_from_fen(&c, "4k2r/8/8/1p6/8/2N5/7P/K7 b - - 0 1");
    EXPECT_EQ(a.kind_count_key, c.kind_count_key);
    EXPECT_NE(a.position_key, c.position_key);
}

} // namespace
