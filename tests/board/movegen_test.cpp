#include "board/movegen.h"

#include "board/geometry.h"
#include "support/position_setup.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace {

enum generator { GEN_PSEUDO, GEN_ALL, GEN_CAPTURES, GEN_QUIETS, GEN_CASTLES, GEN_EN_PASSANT };

struct generation_case {
    const char *fen;
    generator gen;
    const char *moves;
};

constexpr generation_case generation_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", GEN_PSEUDO,
     "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
     "h2h3 h2h4"},
    {"r1n4k/1P6/8/8/8/8/8/6K1 w - - 0 1", GEN_ALL,
     "g1f1 g1h1 g1f2 g1g2 g1h2 b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b b7b8q b7b8n "
     "b7b8r b7b8b"},
    {"r1n4k/1P6/8/8/8/8/8/6K1 w - - 0 1", GEN_CAPTURES,
     "b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b b7b8q b7b8n b7b8r b7b8b"},
    {"r1n4k/1P6/8/8/8/8/8/6K1 w - - 0 1", GEN_QUIETS, "g1f1 g1h1 g1f2 g1g2 g1h2"},
    // A blocked pawn gets no double push even with the square two ahead empty.
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", GEN_QUIETS, "e1d1 e1f1 e1d2 e1f2"},
    {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", GEN_EN_PASSANT, "f5e6 d5e6"},
    {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", GEN_CAPTURES, "f5e6 d5e6"},
    // The captures of sliders stop at the first man; own men and the edge are never taken.
    {"4k3/8/8/3p4/8/8/8/R2QK3 w - - 0 1", GEN_CAPTURES, "d1d5"},
    // Castling: a bishop reaching f1 stops the king side; a rook reaching only g1 does not.
    {"4k3/8/b7/8/8/8/8/4K2R w K - 0 1", GEN_CASTLES, ""},
    {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", GEN_CASTLES, "e1g1"},
    // Queen side: attacks on b1 or c1 alone do not stop it, an attack on d1 does.
    {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", GEN_CASTLES, "e1c1"},
    {"2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1", GEN_CASTLES, "e1c1"},
    {"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", GEN_CASTLES, ""},
    {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", GEN_CASTLES, "e1g1"},
    {"4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", GEN_CASTLES, ""},
    {"4k3/8/8/8/8/8/4p3/R3K2R w KQ - 0 1", GEN_CASTLES, ""},
    {"4k3/8/8/8/8/8/2p5/R3K2R w KQ - 0 1", GEN_CASTLES, "e1g1"},
    {"4k3/8/8/8/8/8/6p1/R3K2R w KQ - 0 1", GEN_CASTLES, "e1c1"},
    // The generator does not look at check: callers in check use the evasions.
    {"4k3/8/8/4r3/8/8/8/R3K2R w KQ - 0 1", GEN_CASTLES, "e1g1 e1c1"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", GEN_CASTLES, "e8g8 e8c8"},
    {"r3k2r/4P3/8/8/8/8/8/4K3 b kq - 0 1", GEN_CASTLES, ""},
    {"r3k2r/8/8/8/8/8/8/4K3 b - - 0 1", GEN_CASTLES, ""},
    // Black pawns push down the board and promote on rank 1.
    {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", GEN_CAPTURES,
     "a2b1q a2b1n a2b1r a2b1b a2a1q a2a1n a2a1r a2a1b"},
    {"4k3/3p4/8/8/8/8/8/4K3 b - - 0 1", GEN_ALL, "e8e7 e8f7 e8d8 e8f8 d7d6 d7d5"},
};

TEST(MovegenTest, GenerationOrders) {
    for (const generation_case &c : generation_cases) {
        static board b;
        test_board_from_fen(&b, c.fen);
        move_list list;
        list.count = 0;
        switch (c.gen) {
        case GEN_PSEUDO:
            movegen_pseudo_moves(&list, &b);
            break;
        case GEN_ALL:
            movegen_add_all(&list, &b);
            break;
        case GEN_CAPTURES:
            movegen_captures(&list, &b);
            break;
        case GEN_QUIETS:
            movegen_quiets(&list, &b);
            break;
        case GEN_CASTLES:
            movegen_add_castles(&list, &b);
            break;
        case GEN_EN_PASSANT:
            movegen_add_en_passant(&list, &b);
            break;
        }
        EXPECT_EQ(test_moves_text(&list), c.moves) << c.fen << " generator " << c.gen;
    }
}

TEST(MovegenTest, PieceMovesToSkipsPinnedPiecesOnlyInLegalMode) {
    static board b;
    // The rook on e2 is pinned on the e-file; its move to e5 would stay on the file but the
    // evasion helper skips it in legal mode all the same.
    test_board_from_fen(&b, "4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1");
    move_list list;
    list.count = 0;
    EXPECT_FALSE(movegen_add_piece_moves_to(&list, &b, SQUARE_E5, false, false));
    EXPECT_EQ(test_moves_text(&list), "e2e5");
    list.count = 0;
    EXPECT_FALSE(movegen_add_piece_moves_to(&list, &b, SQUARE_E5, true, false));
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(movegen_add_piece_moves_to(&list, &b, SQUARE_E5, false, true));
    EXPECT_EQ(list.count, 0);
    // Never a king or pawn move.
    test_board_from_fen(&b, "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1");
    EXPECT_FALSE(movegen_add_piece_moves_to(&list, &b, SQUARE_D3, false, true));
    EXPECT_FALSE(movegen_add_piece_moves_to(&list, &b, SQUARE_D1, false, true));
}

// Appending generators add to lists that already hold moves; a full list takes no more and
// its last slot stays free for the sort's sentinel.
TEST(MovegenTest, FullListTakesNoMoreThanItsCapacity) {
    static board b;
    test_board_from_fen(&b, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    move_list list;
    for (int32_t start : {200, 240, 254, 255}) {
        list.count = start;
        list.moves[MOVE_LIST_MAX] = 0x1234;
        movegen_add_all(&list, &b);
        movegen_add_castles(&list, &b);
        movegen_add_captures(&list, &b);
        movegen_add_quiets(&list, &b);
        EXPECT_EQ(list.count, MOVE_LIST_MAX) << start;
        EXPECT_EQ(list.moves[MOVE_LIST_MAX], 0x1234) << start;
    }
}

} // namespace
