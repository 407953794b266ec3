/*
 * Checks the lookup tables behind the board: 256 cells in rows of 16, with the 64 playing squares
 * from 68 (a1) to 187 (h8) and a border around them. The tests hold the tables against each other,
 * so square numbers, piece codes, kinds and letters must convert there and back. They also show
 * that no step from a playing square leaves the array, which lets move code look at a target cell
 * before testing it.
 */
#include "board/geometry.h"

#include "support/board_setup.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class GeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_board_tables_ready();
    }
};

TEST_F(GeometryTest, SquareIndexTablesAreInverse) {
    EXPECT_EQ(square_index64[68], 0);
    EXPECT_EQ(square_index64[75], 7);
    EXPECT_EQ(square_index64[187], 63);
    EXPECT_EQ(square_from_index64[8], 84);
    // The two ends of the array and the border cells on either side of the first rank, 68 to 75.
    for (int s : {0, 67, 76, 255}) {
        EXPECT_EQ(square_index64[s], -1) << s;
    }
    int playing = 0;
    for (int s = 0; s < 256; ++s) {
        EXPECT_EQ(square_on_board(s), square_index64[s] >= 0) << s;
        if (square_index64[s] >= 0) {
            EXPECT_EQ(square_from_index64[square_index64[s]], s);
            ++playing;
        }
    }
    EXPECT_EQ(playing, 64);
}

TEST_F(GeometryTest, PromotionRankFlagMarksOnlyRanksOneAndEight) {
    for (int s = 0; s < 256; ++s) {
        const bool expected = (s >= 68 && s <= 75) || (s >= 180 && s <= 187);
        EXPECT_EQ(promotion_rank_flag[s], expected ? 1 : 0) << s;
    }
}

TEST_F(GeometryTest, EveryStepFromThePlayingAreaStaysInsideTheMailbox) {
    for (int i = 0; i < 64; ++i) {
        const int s = square_from_index64[i];
        for (const int32_t *list : {king_steps, knight_steps}) {
            for (const int32_t *step = list; *step != 0; ++step) {
                // The knight reaches furthest: from a1 down to 68 - 33 = 35, from h8 up to 187 +
                // 33 = 220.
                EXPECT_GE(s + *step, 0);
                EXPECT_LT(s + *step, 256);
            }
        }
        // A ray stops at the first edge cell: the cell one step past the board is off it.
        for (const int32_t *step = queen_steps; *step != 0; ++step) {
            int t = s;
            while (square_on_board(t)) {
                t += *step;
            }
            EXPECT_GE(t, 0);
            EXPECT_LT(t, 256);
        }
    }
}

TEST_F(GeometryTest, PieceTables) {
    for (int v : {0, 16, 3, 256, -1, 1, 131}) {
        EXPECT_FALSE(piece_valid(v)) << v;
    }
    EXPECT_TRUE(piece_valid(5));
    EXPECT_TRUE(piece_valid(130));
    for (int k = 0; k < 12; ++k) {
        // Kinds come in pairs, White even and Black odd, so k >> 1 is the type and k & 1 the
        // colour. The low two bits of a code are 1 for White and 2 for Black: 98, the black queen,
        // gives 2 - 1 = 1.
        const int code = kind_piece_code[k];
        EXPECT_EQ(piece_kind_index[code], k);
        EXPECT_EQ(piece_ordinal[code], k >> 1);
        EXPECT_EQ(piece_from_kind_index(k), code);
        EXPECT_EQ(piece_from_letter(piece_letter(code)), code);
        EXPECT_EQ((code & 3) - 1, k & 1) << "colour flag of kind " << k;
        // Pawns have no step list, so code must rule them out before it walks piece_steps.
        EXPECT_EQ(piece_steps[code] == nullptr, (code & PIECE_FLAG_PAWN) != 0);
    }
    EXPECT_EQ(piece_value[16], 0);
    EXPECT_EQ(piece_value[0], 0);
    EXPECT_EQ(piece_value[1], -1);
    EXPECT_EQ(piece_value[PIECE_WHITE_KING], 10000);
    EXPECT_EQ(piece_value[PIECE_BLACK_BISHOP], piece_value[PIECE_BLACK_KNIGHT]);
    // The two share one value, so only the ordinal can rank a bishop above a knight.
    EXPECT_GT(piece_ordinal[PIECE_BLACK_BISHOP], piece_ordinal[PIECE_BLACK_KNIGHT]);
    EXPECT_EQ(piece_kind_index[0], -1);
    EXPECT_EQ(piece_kind_index[16], -1);
    EXPECT_EQ(piece_steps[PIECE_WHITE_QUEEN], queen_steps);
    EXPECT_NE(queen_steps, king_steps);
    EXPECT_EQ(piece_from_letter('x'), 0);
    EXPECT_EQ(piece_from_letter('\0'), 0);
    EXPECT_EQ(piece_from_letter('q'), 98);
}

TEST_F(GeometryTest, SquareText) {
    struct parse_case {
        const char *text;
        int square;
    };
    // A square is 68 + 16 * rank + file, counted from 0: e4 is 68 + 48 + 4 = 120. Failure gives 0,
    // a border cell that no real square can equal.
    const parse_case cases[] = {{"a1", 68}, {"h8", 187}, {"e4", 120}, {"i1", 0},  {"a9", 0},
                                {"a0", 0},  {"A1", 0},   {"a", 0},    {"a1 ", 0}, {"", 0}};
    for (const parse_case &c : cases) {
        EXPECT_EQ(square_parse_text(c.text), c.square) << c.text;
    }
    char buffer[3] = {'x', 'y', 'z'};
    // Two characters and the terminator need 3 bytes; with less, nothing is written.
    EXPECT_FALSE(square_write_text(SQUARE_E4, buffer, 2));
    EXPECT_EQ(std::memcmp(buffer, "xyz", 3), 0);
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(square_write_text(square_from_index64[i], buffer, 3));
        EXPECT_EQ(square_parse_text(buffer), square_from_index64[i]);
    }
}

} // namespace
