/*
 * Checks that board_reset writes only the cells and the rule state of a board, and that
 * board_duplicate makes an independent, byte-for-byte copy.
 */
#include "board/board.h"

#include "support/board_setup.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(BoardTest, ResetSetsCellsAndRuleStateOnly) {
    test_board_tables_ready();
    static board b;
    // A non-zero fill shows which fields the reset leaves alone: an untouched men_total reads
    // 0x5A5A5A5A.
    std::memset(&b, 0x5A, sizeof b);
    board_reset(&b);
    for (int s = 0; s < 256; ++s) {
        EXPECT_EQ(b.cell[s], square_on_board(s) ? 0 : 16) << s;
    }
    EXPECT_EQ(b.side_to_move, -1);
    EXPECT_EQ(b.castle_rights, 0);
    EXPECT_EQ(b.ep_target, 0);
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_EQ(b.men_total, 0x5A5A5A5A) << "other fields keep what they held";
}

TEST(BoardTest, DuplicateCopiesTheHistory) {
    static board a, c;
    std::memset(&a, 0, sizeof a);
    a.key_history_size = 3;
    a.key_history[2] = 0x1234;
    // This slot lies beyond key_history_size, so copying only the used entries would fail the
    // memcmp.
    a.key_history[KEY_HISTORY_CAPACITY - 1] = 77;
    board_duplicate(&c, &a);
    EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
    c.key_history[2] = 0;
    EXPECT_EQ(a.key_history[2], 0x1234u);
    EXPECT_TRUE(board_valid(&a));
    EXPECT_FALSE(board_valid(nullptr));
}

} // namespace
