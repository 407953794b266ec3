#include "board/keys.h"

#include "board/evasion.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "support/board_setup.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>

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

// Fingerprints of the published Random64 table (all 781 entries): their XOR and a sum weighted
// by position, so a mistyped or misplaced entry anywhere in the table shows.
TEST_F(KeysTest, TableMatchesThePublishedNumbers) {
    zobrist_key all = 0;
    zobrist_key weighted = 0;
    for (int i = 0; i < 781; ++i) {
        all ^= zobrist_random[i];
        weighted += static_cast<zobrist_key>(i + 1) * zobrist_random[i];
    }
    EXPECT_EQ(all, 0xEAA4DC0DD06542B6ULL);
    EXPECT_EQ(weighted, 0x9ED769C526B32C64ULL);
}

// The book key computed the way the book format describes it, from the men on the board, the
// castling rights kept by hand along the game and the file of a double push that a pawn of the
// side to move stands beside; none of the engine's key code is used.
zobrist_key book_key_of(const board *b, int rights, int ep_file) {
    // The format's order of men: black pawn, white pawn, black knight, ..., white king.
    const piece_code book_order[12] = {PIECE_BLACK_PAWN,   PIECE_WHITE_PAWN,   PIECE_BLACK_KNIGHT,
                                       PIECE_WHITE_KNIGHT, PIECE_BLACK_BISHOP, PIECE_WHITE_BISHOP,
                                       PIECE_BLACK_ROOK,   PIECE_WHITE_ROOK,   PIECE_BLACK_QUEEN,
                                       PIECE_WHITE_QUEEN,  PIECE_BLACK_KING,   PIECE_WHITE_KING};
    zobrist_key key = 0;
    for (int row = 0; row < 8; ++row) {
        for (int file = 0; file < 8; ++file) {
            const piece_code man = b->cell[68 + 16 * row + file];
            for (int kind = 0; kind < 12; ++kind) {
                if (man == book_order[kind]) {
                    key ^= zobrist_random[64 * kind + 8 * row + file];
                }
            }
        }
    }
    for (int bit = 0; bit < 4; ++bit) {
        if (rights & (1 << bit)) {
            key ^= zobrist_random[768 + bit];
        }
    }
    if (ep_file >= 0) {
        key ^= zobrist_random[772 + ep_file];
    }
    if (b->side_to_move == COLOUR_WHITE) {
        key ^= zobrist_random[780];
    }
    return key;
}

// Random games with castling, en passant and promotions: after every move the incremental key
// equals the independent book key, and so does the key of the position set up again from the
// FEN the board writes.
TEST_F(KeysTest, RandomGamesAgreeWithAnIndependentBookKey) {
    struct start_case {
        const char *fen;
        int rights;
        int ep_file;
    };
    const start_case starts[] = {
        {start_fen, 15, -1},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 15, -1},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 12, -1},
        {"r3k2r/1P4p1/8/2pP4/8/8/1p4P1/R3K2R w KQkq c6 0 1", 15, 2},
    };
    static board b, again;
    std::mt19937 random(20261221);
    for (int game = 0; game < 120; ++game) {
        const start_case &start = starts[game % 4];
        board_from_fen(&b, start.fen);
        int rights = start.rights;
        int ep_file = start.ep_file;
        ASSERT_EQ(b.position_key, book_key_of(&b, rights, ep_file)) << start.fen;
        for (int ply = 0; ply < 80; ++ply) {
            move_list list;
            movegen_legal_moves(&list, &b);
            if (list.count == 0) {
                break;
            }
            // Half the time a capture or promotion when there is one, so games reach
            // promotions and captures on the rooks' home squares.
            move_code m = list.moves[random() % list.count];
            if (random() % 2 == 0) {
                for (int i = 0; i < list.count; ++i) {
                    if (move_tactical(list.moves[i], &b)) {
                        m = list.moves[i];
                        break;
                    }
                }
            }
            const square_id from = move_from(m);
            const square_id to = move_to(m);
            const bool pawn = (b.cell[from] & PIECE_FLAG_PAWN) != 0;
            undo_record undo;
            makemove_apply(&b, m, &undo);

            const struct {
                square_id square;
                int lost;
            } homes[6] = {{SQUARE_E1, 3},  {SQUARE_H1, 1}, {SQUARE_A1, 2},
                          {SQUARE_E8, 12}, {SQUARE_H8, 4}, {SQUARE_A8, 8}};
            for (const auto &home : homes) {
                if (from == home.square || to == home.square) {
                    rights &= ~home.lost;
                }
            }
            ep_file = -1;
            const piece_code capturer = pawn_code_of_colour[b.side_to_move];
            if (pawn && (to - from == 32 || to - from == -32) &&
                (b.cell[to - 1] == capturer || b.cell[to + 1] == capturer)) {
                ep_file = (to & 15) - 4;
            }
            char text[MOVE_TEXT_SIZE];
            move_write_text(m, text, sizeof text);
            ASSERT_EQ(b.position_key, book_key_of(&b, rights, ep_file))
                << start.fen << " game " << game << " ply " << ply << " after " << text;

            char fen[FEN_TEXT_SIZE];
            ASSERT_TRUE(board_write_fen(&b, fen, sizeof fen));
            board_from_fen(&again, fen);
            ASSERT_EQ(again.position_key, b.position_key) << fen;
        }
    }
}

} // namespace
