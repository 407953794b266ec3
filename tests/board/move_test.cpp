/*
 * Tests move codes alone and against a position: text in both directions, predicates, the sorted
 * and edited move list, and lines of moves closed by an end mark. Many codes are built straight
 * from squares and flag bits, so the list and line tests need no board; parsing and the capture
 * predicates load one from a FEN text, since a code's kind and victim depend on it. Two rules run
 * through the list tests: moves and values stay paired by index, and sorting writes a sentinel
 * value just past the last entry.
 */
#include "board/move.h"

#include "board/fen.h"
#include "support/board_setup.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class MoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_board_tables_ready();
    }
};

move_code code_of(square_id from, square_id to, move_code extra = 0) {
    // The squares fill the low twelve bits, so extra may only hold flags above them.
    return static_cast<move_code>(move_make(from, to) | extra);
}

std::string text_of(move_code m) {
    char buffer[MOVE_TEXT_SIZE];
    EXPECT_TRUE(move_write_text(m, buffer, sizeof buffer));
    return buffer;
}

TEST_F(MoveTest, Validity) {
    // With the origin in bits 6 to 11 and the destination below, 0 is a1 to a1 and 11 is a1 to d2;
    // both are refused although they lie in range, while 1 and 12 are taken. 65536 is the first
    // value past sixteen bits.
    EXPECT_FALSE(move_valid(0));
    EXPECT_FALSE(move_valid(11));
    EXPECT_FALSE(move_valid(65536));
    EXPECT_FALSE(move_valid(-1));
    EXPECT_TRUE(move_valid(1));
    EXPECT_TRUE(move_valid(12));
    EXPECT_TRUE(move_valid(65535));
}

TEST_F(MoveTest, WriteText) {
    EXPECT_EQ(text_of(code_of(SQUARE_E7, SQUARE_E8, MOVE_PROMOTE_QUEEN)), "e7e8q");
    EXPECT_EQ(text_of(code_of(SQUARE_B2, SQUARE_A1, MOVE_PROMOTE_KNIGHT)), "b2a1n");
    EXPECT_EQ(text_of(code_of(SQUARE_A7, SQUARE_B8, MOVE_PROMOTE_ROOK)), "a7b8r");
    EXPECT_EQ(text_of(code_of(SQUARE_H2, SQUARE_H1, MOVE_PROMOTE_BISHOP)), "h2h1b");
    EXPECT_EQ(text_of(code_of(SQUARE_E1, SQUARE_G1, MOVE_FLAG_CASTLE)), "e1g1");
    EXPECT_EQ(text_of(code_of(SQUARE_E5, SQUARE_D6, MOVE_FLAG_EN_PASSANT)), "e5d6");
    EXPECT_EQ(text_of(MOVE_NULL), "null");
    EXPECT_EQ(text_of(MOVE_NONE), "a1a1");
    char buffer[8] = "abcdefg";
    // Five bytes would hold e2e4 and its end mark, yet the call is refused and leaves the buffer
    // as it was, so a caller has to offer more than this text needs.
    EXPECT_FALSE(move_write_text(code_of(SQUARE_E2, SQUARE_E4), buffer, 5));
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST_F(MoveTest, CodePredicates) {
    const move_code queen = code_of(SQUARE_E7, SQUARE_E8, MOVE_PROMOTE_QUEEN);
    const move_code knight = code_of(SQUARE_B2, SQUARE_A1, MOVE_PROMOTE_KNIGHT);
    // The code holds no side, so the colour of the new piece follows from the last rank reached:
    // e8 gives a white piece, a1 a black one.
    EXPECT_EQ(move_promotion_piece(queen), PIECE_WHITE_QUEEN);
    EXPECT_EQ(move_promotion_piece(knight), PIECE_BLACK_KNIGHT);
    EXPECT_FALSE(move_underpromotes(queen));
    EXPECT_TRUE(move_underpromotes(knight));
    EXPECT_FALSE(move_underpromotes(code_of(SQUARE_E2, SQUARE_E4)));
    // With e7 as 52 and e8 as 60 the low twelve bits are 52 * 64 + 60 = 3388; shifted by two that
    // is 13552, and the queen's 3 makes 13555.
    EXPECT_EQ(move_order_key(queen), ((queen & 0xFFF) << 2) | 3);
}

move_list list_of(std::initializer_list<std::pair<move_code, int16_t>> entries) {
    move_list list;
    list.count = 0;
    for (const auto &[m, v] : entries) {
        list.moves[list.count] = m;
        list.values[list.count] = v;
        ++list.count;
    }
    return list;
}

TEST_F(MoveTest, SortIsStableAndDescending) {
    // Moves 1 and 3 share the value 5 and must keep their order. Move 4 has the lowest value an
    // int16_t can hold, the same as the sentinel, and still counts as an entry.
    move_list list = list_of({{1, 5}, {2, 7}, {3, 5}, {4, -32768}});
    movelist_sort(&list);
    ASSERT_EQ(list.count, 4);
    const move_code expected[] = {2, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.moves[i], expected[i]) << i;
    }
    move_list empty = list_of({});
    // The 99 has to give way to the sentinel, which belongs at values[count], here slot 0, even
    // when there is nothing to sort.
    empty.values[0] = 99;
    movelist_sort(&empty);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.values[0], -32768);
}

TEST_F(MoveTest, SortAgreesWithAStableReferenceSort) {
    uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        move_list list;
        list.count = round % 256 == 0 ? 0 : static_cast<int32_t>(seed % MOVE_LIST_MAX) + 1;
        for (int i = 0; i < list.count; ++i) {
            seed = seed * 1103515245 + 12345;
            list.moves[i] = static_cast<move_code>(i);
            // Only the seven values from -3 to 3 occur, so longer lists are full of ties and an
            // unstable sort would show.
            list.values[i] = static_cast<int16_t>(static_cast<int>((seed >> 16) % 7) - 3);
        }
        move_list reference = list;
        // The comparison looks values up in list by move, which works because each move is its own
        // starting index. It must therefore run before movelist_sort reorders list.
        std::stable_sort(reference.moves, reference.moves + reference.count,
                         [&](move_code a, move_code b) { return list.values[a] > list.values[b]; });
        movelist_sort(&list);
        for (int i = 0; i < list.count; ++i) {
            ASSERT_EQ(list.moves[i], reference.moves[i]) << "round " << round << " at " << i;
        }
    }
}

TEST_F(MoveTest, OrderValuesSortByOriginDestinationPromotion) {
    const move_code a = code_of(SQUARE_B7, SQUARE_B8, MOVE_PROMOTE_QUEEN);
    const move_code b = code_of(SQUARE_B7, SQUARE_B8, MOVE_PROMOTE_KNIGHT);
    const move_code c = code_of(SQUARE_A2, SQUARE_A3);
    const move_code d = code_of(SQUARE_A2, SQUARE_A1);
    move_list list = list_of({{a, 0}, {b, 0}, {c, 0}, {d, 0}});
    // Sorting puts the highest value first, but the lowest origin is expected in front, so the
    // order values have to fall as the squares rise.
    movelist_set_order_values(&list);
    movelist_sort(&list);
    EXPECT_EQ(list.moves[0], d);
    EXPECT_EQ(list.moves[1], c);
    EXPECT_EQ(list.moves[2], b);
    EXPECT_EQ(list.moves[3], a);
}

bool is_odd(move_code m, const board *) {
    return m & 1;
}

TEST_F(MoveTest, ListEditing) {
    move_list list = list_of({{1, 10}, {2, 20}, {3, 30}, {5, 50}});
    EXPECT_TRUE(movelist_contains(&list, 3));
    EXPECT_FALSE(movelist_contains(&list, 4));
    // The last argument is the answer to keep: true leaves the odd moves 1, 3 and 5, while false
    // further down removes the 3 that remains.
    movelist_keep_if(&list, nullptr, is_odd, true);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.moves[1], 3);
    EXPECT_EQ(list.values[1], 30);
    movelist_remove_at(&list, 2);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.moves[1], 3);
    movelist_remove_at(&list, 0);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.moves[0], 3);
    EXPECT_EQ(list.values[0], 30);
    movelist_keep_if(&list, nullptr, is_odd, false);
    EXPECT_EQ(list.count, 0);
    movelist_keep_if(&list, nullptr, is_odd, false);
    EXPECT_EQ(list.count, 0);
    move_list copy;
    list = list_of({{7, 1}, {8, 2}});
    movelist_copy(&copy, &list);
    EXPECT_EQ(copy.count, 2);
    EXPECT_EQ(copy.moves[1], 8);
    EXPECT_EQ(copy.values[1], 2);
    EXPECT_TRUE(movelist_valid(&copy));
    copy.count = 256;
    EXPECT_FALSE(movelist_valid(&copy));
    EXPECT_FALSE(movelist_valid(nullptr));
}

TEST_F(MoveTest, AddStopsAtCapacityKeepingTheSentinelSlot) {
    move_list list;
    list.count = 0;
    // This slot lies just past the last usable entry; the mark of 123 shows that sorting a full
    // list really writes the sentinel there.
    list.values[MOVE_LIST_MAX] = 123;
    for (int i = 0; i < 400; ++i) {
        movelist_add(&list, static_cast<move_code>(i + 1));
    }
    EXPECT_EQ(list.count, MOVE_LIST_MAX);
    EXPECT_EQ(list.moves[MOVE_LIST_MAX - 1], MOVE_LIST_MAX);
    for (int i = 0; i < list.count; ++i) {
        list.values[i] = static_cast<int16_t>(i % 3);
    }
    movelist_sort(&list);
    EXPECT_EQ(list.values[MOVE_LIST_MAX], -32768);
    EXPECT_EQ(list.values[0], 2);
}

TEST_F(MoveTest, Lines) {
    move_line line;
    line.moves[0] = MOVE_NONE;
    char text[LINE_TEXT_SIZE];
    ASSERT_TRUE(line_write_text(&line, text, sizeof text));
    EXPECT_STREQ(text, "");
    // One byte less than LINE_TEXT_SIZE is refused even for an empty line, so the size demanded
    // does not follow the length of the text.
    char small[LINE_TEXT_SIZE - 1] = "untouched";
    EXPECT_FALSE(line_write_text(&line, small, sizeof small));
    EXPECT_STREQ(small, "untouched");

    line.moves[0] = code_of(SQUARE_E2, SQUARE_E4);
    line.moves[1] = code_of(SQUARE_E7, SQUARE_E5);
    line.moves[2] = code_of(SQUARE_G1, SQUARE_F3);
    line.moves[3] = MOVE_NONE;
    ASSERT_TRUE(line_write_text(&line, text, sizeof text));
    EXPECT_STREQ(text, "e2e4 e7e5 g1f3");
    EXPECT_TRUE(line_valid(&line));

    move_line longer;
    line_prepend(&longer, code_of(SQUARE_D2, SQUARE_D4), &line);
    ASSERT_TRUE(line_write_text(&longer, text, sizeof text));
    EXPECT_STREQ(text, "d2d4 e2e4 e7e5 g1f3");
    move_line copy;
    line_copy(&copy, &longer);
    // Five codes are the four moves and the end mark; what lies behind the mark is not part of the
    // line.
    EXPECT_EQ(std::memcmp(&copy, &longer, 5 * sizeof(move_code)), 0);

    longer.moves[2] = MOVE_NULL;
    EXPECT_FALSE(line_valid(&longer));
    // With every slot filled there is no end mark left, which makes the line invalid.
    for (move_code &m : longer.moves) {
        m = code_of(SQUARE_A2, SQUARE_A3);
    }
    EXPECT_FALSE(line_valid(&longer));
    EXPECT_FALSE(line_valid(nullptr));
}

TEST_F(MoveTest, LongLinesAreCutAtWholeMovesInsideTheBuffer) {
    move_line line;
    for (int i = 0; i < MOVE_LINE_CAPACITY - 1; ++i) {
        line.moves[i] = code_of(SQUARE_A7, SQUARE_A8, MOVE_PROMOTE_QUEEN);
    }
    line.moves[MOVE_LINE_CAPACITY - 1] = MOVE_NONE;
    char text[LINE_TEXT_SIZE + 16];
    std::memset(text, '#', sizeof text);
    ASSERT_TRUE(line_write_text(&line, text, LINE_TEXT_SIZE));
    const size_t length = std::strlen(text);
    EXPECT_LT(length, static_cast<size_t>(LINE_TEXT_SIZE));
    // Each move takes five letters and a space follows all but the last, so n moves give 6n - 1
    // characters: 17 for three, and 17 % 6 is 5.
    EXPECT_EQ(length % 6, 5u) << "ends on a whole move";
    EXPECT_EQ(text[LINE_TEXT_SIZE], '#');

    // A full source line loses its last move, not its end mark.
    move_line longer;
    line_prepend(&longer, code_of(SQUARE_D2, SQUARE_D4), &line);
    EXPECT_TRUE(line_valid(&longer));
    EXPECT_EQ(longer.moves[MOVE_LINE_CAPACITY - 1], MOVE_NONE);
}

constexpr const char *start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct parse_case {
    const char *fen;
    const char *text;
    const char *expected; // the text the code writes back, "" for MOVE_NONE
    int kind;
};

// Kinds come from the position, and a code gets a special kind only where making it is sound.
const parse_case parse_cases[] = {
    {start, "e1g1", "e1g1", MOVE_KIND_CASTLE}, // the squares between are not looked at
    {start, "e2e4", "e2e4", MOVE_KIND_NORMAL},
    {start, "e2e4\r", "", 0}, // any fifth character but a promotion letter is malformed
    {start, "e7e8Q", "", 0},
    {start, "e2e9", "", 0},
    {start, "e2", "", 0},
    {start, "", "", 0},
    {start, "i2i4", "", 0},
    {start, "e2e4q", "", 0}, // a letter for a move that does not promote
    {start, "g1f3q", "", 0},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a7a8q", MOVE_KIND_PROMOTION},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8qx", "a7a8q", MOVE_KIND_PROMOTION},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a7a8n", MOVE_KIND_PROMOTION},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", "", 0},  // a promotion needs its letter
    {"4k3/P7/8/8/8/8/8/4K3 b - - 0 1", "a7a8q", "", 0}, // not the side to move's pawn
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1r", "a2a1r", MOVE_KIND_PROMOTION},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2b1b", "a2b1b", MOVE_KIND_PROMOTION},
    {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a1q", "", 0}, // a white pawn's last rank is the 8th
    {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "a1a8q", "", 0}, // only pawns promote
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6", "e5d6",
     MOVE_KIND_EN_PASSANT},
    {"rnbqkbnr/ppp1pppp/8/3pN3/8/8/PPPP1PPP/RNBQKB1R w KQkq - 0 3", "e5d6", "e5d6",
     MOVE_KIND_NORMAL},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6", MOVE_KIND_EN_PASSANT},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", "e5d6", MOVE_KIND_NORMAL},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1", MOVE_KIND_CASTLE},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "e1c1", MOVE_KIND_CASTLE},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", "e1g1", MOVE_KIND_NORMAL},  // right gone
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e8g8", "e8g8", MOVE_KIND_NORMAL}, // not to move
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8", MOVE_KIND_CASTLE},
    {"4k3/8/8/8/8/8/8/R2K3R w - - 0 1", "d1f1", "d1f1", MOVE_KIND_NORMAL}, // not from home
};

TEST_F(MoveTest, ParseText) {
    static board b;
    for (const parse_case &c : parse_cases) {
        board_from_fen(&b, c.fen);
        const move_code m = move_parse_text(c.text, &b);
        // MOVE_NONE would be written as a1a1, so a refused text is checked by its code, and the
        // kind is not looked at.
        if (*c.expected == '\0') {
            EXPECT_EQ(m, MOVE_NONE) << c.fen << " " << c.text;
            continue;
        }
        EXPECT_EQ(text_of(m), c.expected) << c.fen << " " << c.text;
        EXPECT_EQ(move_kind(m), c.kind) << c.fen << " " << c.text;
    }
}

TEST_F(MoveTest, BoardPredicates) {
    static board b;
    board_from_fen(&b, "r3k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const move_code ep = move_parse_text("e5d6", &b);
    const move_code push = move_parse_text("e5e6", &b);
    const move_code promote = move_parse_text("b7b8q", &b);
    const move_code take = move_parse_text("b7a8n", &b);
    // The destination d6 is empty, so the capture can be told only from the en passant kind, and
    // the victim is the pawn on d5.
    EXPECT_TRUE(move_captures(ep, &b));
    EXPECT_TRUE(move_tactical(ep, &b));
    EXPECT_EQ(move_captured_piece(ep, &b), PIECE_BLACK_PAWN);
    EXPECT_FALSE(move_captures(push, &b));
    EXPECT_FALSE(move_tactical(push, &b));
    EXPECT_EQ(move_captured_piece(push, &b), PIECE_EMPTY);
    EXPECT_FALSE(move_captures(promote, &b));
    EXPECT_TRUE(move_tactical(promote, &b));
    EXPECT_TRUE(move_captures(take, &b));
    EXPECT_EQ(move_captured_piece(take, &b), PIECE_BLACK_ROOK);
    EXPECT_TRUE(move_underpromotes(take));
}

} // namespace
