/*
 * Checks the attack tables and the queries built on them: attacked squares, clear paths, pins,
 * checkers and king-zone hits. The tables are indexed by the difference of two squares, and they
 * are compared with fixed values and with a recomputation from files and ranks. The queries run on
 * positions set up from FEN, first against expected answers, then against each position's
 * colour-flipped twin, where the answers must agree. The fixture prepares the tables before each
 * test.
 */
#include "board/attack.h"

#include "board/fen.h"
#include "support/board_setup.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace {

// The board is static and keeps the last position of an earlier test, so a test that uses it sets
// up its own FEN first.
class AttackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_board_tables_ready();
    }
    static board b;
};
board AttackTest::b;

// The offset makes negative differences usable as an index. The order matters: a1 to h8 is 119, h8
// to a1 is -119.
int at(square_id from, square_id to) {
    return to - from + DELTA_OFFSET;
}

TEST_F(AttackTest, DifferenceTables) {
    EXPECT_EQ(square_distance[at(SQUARE_A1, SQUARE_H8)], 7);
    EXPECT_EQ(square_distance[at(SQUARE_H8, SQUARE_A1)], 7);
    // The largest difference on the board is 7 * 16 + 7 = 119. A negative distance marks a
    // difference that attack_delta_valid must reject.
    for (int d = -119; d <= 119; ++d) {
        EXPECT_EQ(attack_delta_valid(d), square_distance[d + DELTA_OFFSET] >= 0) << d;
    }
    // Going from a1 to h8 covers 119 = 7 * 17, hence step 17. From b1 to c3 is 33, two ranks and
    // one file: no line, so line_step is 0, while any_step keeps the whole jump.
    EXPECT_EQ(line_step[at(SQUARE_A1, SQUARE_H8)], 17);
    EXPECT_EQ(line_step[at(SQUARE_A1, SQUARE_H1)], 1);
    EXPECT_EQ(line_step[at(SQUARE_B1, SQUARE_C3)], 0);
    EXPECT_EQ(any_step[at(SQUARE_B1, SQUARE_C3)], 33);
    // This table is indexed by step + 17, so steps -17 to 17 use places 0 to 34. A diagonal step
    // gives 32, a straight one 64, and 2 is no single step.
    EXPECT_EQ(step_slider_mask[-17 + 17], 32);
    EXPECT_EQ(step_slider_mask[16 + 17], 64);
    EXPECT_EQ(step_slider_mask[2 + 17], 0);
}

// Every difference table against a recomputation from board geometry over all square pairs.
TEST_F(AttackTest, DifferenceTablesAgreeWithGeometry) {
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            // A square paired with itself has df and dr of 0 and would pass as straight, diagonal
            // and a king's step at once.
            if (i == j) {
                continue;
            }
            const int from = square_from_index64[i];
            const int to = square_from_index64[j];
            // The low four bits hold the file and the bits above them the rank. Any fixed offset
            // of the board within the 16-wide layout cancels out in the subtraction.
            const int df = (to & 15) - (from & 15);
            const int dr = (to >> 4) - (from >> 4);
            const int adf = df < 0 ? -df : df;
            const int adr = dr < 0 ? -dr : dr;
            const bool straight = df == 0 || dr == 0;
            const bool diagonal = adf == adr;
            const bool jump = (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
            // Only the signs count: three files left and three ranks up give -1 + 16 = 15, the
            // step of that diagonal.
            const int unit = (df > 0) - (df < 0) + 16 * ((dr > 0) - (dr < 0));
            // Many pairs share an entry, which works because file differences stay within -7 to 7:
            // 15 can only mean one rank up and one file left.
            const int index = at(from, to);
            int mask = 0;
            if (diagonal) {
                mask |= PIECE_FLAG_BISHOP;
            }
            if (straight) {
                mask |= PIECE_FLAG_ROOK;
            }
            if (jump) {
                mask |= PIECE_FLAG_KNIGHT;
            }
            // The flags add up: from e4 to d5 the mask holds bishop, king and white pawn together.
            if (adf <= 1 && adr <= 1) {
                mask |= PIECE_FLAG_KING;
            }
            // The pawn flags stand for captures only, one file aside and one rank forward for the
            // colour; a push straight ahead sets neither.
            if (adf == 1 && dr == 1) {
                mask |= PIECE_FLAG_WHITE_PAWN;
            }
            if (adf == 1 && dr == -1) {
                mask |= PIECE_FLAG_BLACK_PAWN;
            }
            ASSERT_EQ(delta_piece_mask[index], mask) << from << "->" << to;
            ASSERT_EQ(line_step[index], straight || diagonal ? unit : 0);
            // On a line this is the unit step, for a knight's jump the whole difference, and
            // otherwise 0.
            ASSERT_EQ(any_step[index], straight || diagonal ? unit : jump ? to - from : 0);
            // The distance is the larger of the file and rank differences, the number of moves a
            // king needs on an empty board.
            ASSERT_EQ(square_distance[index], adf > adr ? adf : adr);
        }
    }
}

TEST_F(AttackTest, ZoneListsOfThePublishedShapes) {
    // One expected list: the first two deltas stored for a zone and a king-minus-piece difference.
    // A second value of 0 means that the list ends after one delta.
    struct zone_case {
        int zone;
        int king_minus_piece;
        int first;
        int second;
    };
    // In {2, 4, 3, 0} the king is four files to the right and the only delta, 3, leads to the
    // square just before it. In {0, 1, 18, -14} both deltas are knight jumps: two files right with
    // one rank up or down.
    const zone_case cases[] = {
        {2, -16, 1, -1}, {2, 16, 1, 32},   {2, 1, 2, 16}, {2, 4, 3, 0},    {0, 1, 18, -14},
        {0, 16, 33, 31}, {3, -16, -15, 1}, {3, 2, 1, 17}, {1, 16, 17, 15},
    };
    for (const zone_case &c : cases) {
        const int *list = zone_deltas[c.zone][c.king_minus_piece + DELTA_OFFSET];
        EXPECT_EQ(list[0], c.first) << c.zone << " " << c.king_minus_piece;
        EXPECT_EQ(list[1], c.second) << c.zone << " " << c.king_minus_piece;
    }
    // For each zone, how many differences have no delta, one or two. Each row adds up to 239, the
    // number of differences from -119 to 119.
    const int expected[4][3] = {{195, 24, 20}, {114, 116, 9}, {158, 72, 9}, {62, 148, 29}};
    for (int zone = 0; zone < 4; ++zone) {
        int counts[3] = {};
        for (int d = 0; d < DELTA_TABLE_SIZE; ++d) {
            ++counts[zone_delta_count[zone][d]];
            // The place after the last counted delta must hold 0, so reading up to the zero never
            // runs past the count.
            EXPECT_EQ(zone_deltas[zone][d][zone_delta_count[zone][d]], 0);
        }
        EXPECT_EQ(counts[0], expected[zone][0]) << zone;
        EXPECT_EQ(counts[1], expected[zone][1]) << zone;
        EXPECT_EQ(counts[2], expected[zone][2]) << zone;
    }
}

// The colour is the attacker's, 0 for white and 1 for black. A square held by the attacker's own
// man still counts: the rook on a1 attacks its pawn on a4, but not a8 behind it.
TEST_F(AttackTest, SquareAttacked) {
    struct attack_case {
        const char *fen;
        square_id square;
        int colour;
        bool attacked;
    };
    const attack_case cases[] = {
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", SQUARE_D5, 0, true},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", SQUARE_F5, 0, true},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", SQUARE_E5, 0, false},
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", SQUARE_D4, 1, true},
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", SQUARE_D6, 1, false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", SQUARE_A8, 0, true},
        {"4k3/8/8/8/P7/8/8/R3K3 w - - 0 1", SQUARE_A8, 0, false},
        {"4k3/8/8/8/P7/8/8/R3K3 w - - 0 1", SQUARE_A4, 0, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", SQUARE_F2, 0, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", SQUARE_E3, 0, false},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", SQUARE_C3, 0, true},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", SQUARE_B3, 0, false},
        {"4k3/8/8/8/8/8/2N5/1Q2K3 w - - 0 1", SQUARE_D3, 0, false},
        {"4k3/8/8/8/8/8/8/1Q2K3 w - - 0 1", SQUARE_H7, 0, true},
        {"4k3/8/8/8/8/8/8/1Q2K3 w - - 0 1", SQUARE_B8, 0, true},
    };
    for (const attack_case &c : cases) {
        board_from_fen(&b, c.fen);
        EXPECT_EQ(attack_square_attacked(&b, c.square, c.colour), c.attacked)
            << c.fen << " " << c.square;
    }
}

TEST_F(AttackTest, PathClear) {
    board_from_fen(&b, "4k3/8/8/8/P7/8/8/R3K3 w - - 0 1");
    // Only the squares strictly between the two ends matter: the pawn on a4 blocks the way to a8,
    // yet the path to a4 itself is clear.
    EXPECT_FALSE(attack_path_clear(&b, SQUARE_A1, SQUARE_A8));
    EXPECT_TRUE(attack_path_clear(&b, SQUARE_A1, SQUARE_A4));
    EXPECT_TRUE(attack_path_clear(&b, SQUARE_A1, SQUARE_D1));
    EXPECT_TRUE(attack_path_clear(&b, SQUARE_B1, SQUARE_C3)) << "a knight jump has no between";
    // No common line: answered, not walked for ever.
    EXPECT_FALSE(attack_path_clear(&b, SQUARE_A1, SQUARE_B4));
    EXPECT_FALSE(attack_path_clear(&b, SQUARE_A1, SQUARE_H2));
}

// Here the colour is that of the man asked about, not of the attacker as in SquareAttacked. A pin
// needs the king, the man and an enemy slider that moves along that line, with nothing else
// between them.
TEST_F(AttackTest, Pins) {
    struct pin_case {
        const char *fen;
        square_id square;
        int colour;
        bool pinned;
    };
    const pin_case cases[] = {
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", SQUARE_E2, 0, true},
        {"4k3/8/8/8/8/8/4N3/4K3 w - - 0 1", SQUARE_E2, 0, false}, // only the edge beyond
        {"4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1", SQUARE_D2, 0, true},
        {"4k3/8/8/r7/8/8/3N4/4K3 w - - 0 1", SQUARE_D2, 0, false}, // a rook on a diagonal
        {"4k3/8/8/q7/8/8/3N4/4K3 w - - 0 1", SQUARE_D2, 0, true},
        {"4k3/8/8/B7/8/8/3N4/4K3 w - - 0 1", SQUARE_D2, 0, false},    // own bishop
        {"4k3/4r3/8/8/4P3/8/4N3/4K3 w - - 0 1", SQUARE_E2, 0, false}, // not next to the pinner
        {"4k3/8/8/8/8/8/8/1q1NK3 w - - 0 1", SQUARE_D1, 0, true},
        {"4k3/8/8/8/8/8/4K3/1q1N4 w - - 0 1", SQUARE_D1, 0, false}, // the king is off the line
        {"4k3/4n3/8/8/8/8/8/3R1K2 b - - 0 1", SQUARE_E7, 1, false},
        {"4k3/4n3/8/8/8/8/8/4R1K1 b - - 0 1", SQUARE_E7, 1, true},
    };
    for (const pin_case &c : cases) {
        board_from_fen(&b, c.fen);
        EXPECT_EQ(attack_piece_pinned(&b, c.square, c.colour), c.pinned) << c.fen;
    }
}

TEST_F(AttackTest, Checkers) {
    check_record record;
    // Discovered double check by a rook and a knight.
    board_from_fen(&b, "4k3/8/3N4/8/8/8/8/K3R3 b - - 0 1");
    // The step points from the king to the checker: e8 down to e1 is -16. The knight on d6 gets
    // step 0, as there is no line to walk, and the place after the last checker is zeroed.
    attack_find_checkers(&record, &b);
    ASSERT_EQ(record.checker_count, 2);
    EXPECT_EQ(record.checker_square[0], SQUARE_E1);
    EXPECT_EQ(record.checker_step[0], -16);
    EXPECT_EQ(record.checker_square[1], SQUARE_D6);
    EXPECT_EQ(record.checker_step[1], 0);
    EXPECT_EQ(record.checker_square[2], 0);
    EXPECT_EQ(record.checker_step[2], 0);
    EXPECT_TRUE(attack_checkers_valid(&record));

    // A pawn checker comes first.
    board_from_fen(&b, "8/8/8/8/8/8/3p4/R3K2k w - - 0 1");
    attack_find_checkers(&record, &b);
    ASSERT_EQ(record.checker_count, 1);
    EXPECT_EQ(record.checker_square[0], SQUARE_D2);

    board_from_fen(&b, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    attack_find_checkers(&record, &b);
    EXPECT_EQ(record.checker_count, 0);
    EXPECT_EQ(record.checker_square[0], 0);

    // A queen on the diagonal towards h8 from a white king on e1.
    board_from_fen(&b, "k7/8/8/8/7q/8/8/4K3 w - - 0 1");
    attack_find_checkers(&record, &b);
    ASSERT_EQ(record.checker_count, 1);
    // From e1 to h4 is three files and three ranks, 51 = 3 * 17, so the step is 17.
    EXPECT_EQ(record.checker_step[0], 17);

    // Two checkers are the most a legal chess position can have, so a count of 3 is refused, as is
    // a null record.
    record.checker_count = 3;
    EXPECT_FALSE(attack_checkers_valid(&record));
    EXPECT_FALSE(attack_checkers_valid(nullptr));
    // A valid step moves one square along a line, so the knight's 33 and 0 fail. A record may
    // still carry step 0, as the double check above shows.
    EXPECT_TRUE(attack_step_valid(-15));
    EXPECT_FALSE(attack_step_valid(33));
    EXPECT_FALSE(attack_step_valid(0));
}

TEST_F(AttackTest, KingZone) {
    // The two rook boards differ only in the pawn: on c4 the rook still hits the zone, on b4,
    // right beside the rook, it does not. The king's square is passed in as an argument.
    board_from_fen(&b, "7k/8/8/8/R1P1K3/8/8/8 w - - 0 1");
    EXPECT_TRUE(attack_hits_king_zone(&b, PIECE_WHITE_ROOK, SQUARE_A4, SQUARE_E4));
    board_from_fen(&b, "7k/8/8/8/RP2K3/8/8/8 w - - 0 1");
    EXPECT_FALSE(attack_hits_king_zone(&b, PIECE_WHITE_ROOK, SQUARE_A4, SQUARE_E4));
    board_from_fen(&b, "Nk6/8/8/8/8/8/8/7K w - - 0 1");
    // From a8 the knight reaches c7, which touches b8; from a1 it reaches only b3 and c2, both far
    // from g1.
    EXPECT_TRUE(attack_hits_king_zone(&b, PIECE_WHITE_KNIGHT, SQUARE_A8, SQUARE_B8));
    board_from_fen(&b, "7k/8/8/8/8/8/8/N5K1 w - - 0 1");
    EXPECT_FALSE(attack_hits_king_zone(&b, PIECE_WHITE_KNIGHT, SQUARE_A1, SQUARE_G1));
}

// Sliders near every corner and edge walk off the board without reading outside the tables.
TEST_F(AttackTest, KingZoneWalksStayInsideTheTables) {
    // The piece is an argument and need not stand on the board. With only two kings there, little
    // stops a walk before the edge; the answers are dropped, as only finishing the 64 * 63 pairs
    // matters.
    board_from_fen(&b, "7k/8/8/8/8/8/8/K7 w - - 0 1");
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            if (i == j) {
                continue;
            }
            for (piece_code p : {PIECE_WHITE_QUEEN, PIECE_WHITE_KNIGHT}) {
                (void)attack_hits_king_zone(&b, p, square_from_index64[i], square_from_index64[j]);
            }
        }
    }
    SUCCEED();
}

// The colour-flipped twin: ranks mirrored, colours and side to move swapped.
std::string flipped_fen(const char *fen) {
    std::string text(fen);
    const size_t blank = text.find(' ');
    std::string placement = text.substr(0, blank);
    std::string ranks[8];
    int r = 0;
    for (char c : placement) {
        if (c == '/') {
            ++r;
        } else {
            // The character functions are undefined for negative values, hence the unsigned cast.
            // Digits pass through unchanged, so runs of empty squares keep their length.
            const unsigned char u = static_cast<unsigned char>(c);
            ranks[r] += static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
        }
    }
    std::string out;
    // FEN starts with rank 8, so ranks[0] is rank 8; writing the ranks from last to first turns
    // the board over.
    for (int i = 7; i >= 0; --i) {
        out += ranks[i];
        out += i > 0 ? "/" : "";
    }
    // Castling rights and the en passant square are left out; the twins are compared only on men,
    // attacks, pins and checkers.
    out += text[blank + 1] == 'w' ? " b - - 0 1" : " w - - 0 1";
    return out;
}

square_id flipped(square_id s) {
    return s ^ 0xF0; // rank r becomes rank 15 - r, so 4..11 map onto 11..4
}

TEST_F(AttackTest, ColourFlippedTwinsAgree) {
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/3N4/8/8/8/8/K3R3 b - - 0 1",
    };
    static board twin;
    for (const char *fen : fens) {
        board_from_fen(&b, fen);
        const std::string other = flipped_fen(fen);
        board_from_fen(&twin, other.c_str());
        for (int i = 0; i < 64; ++i) {
            const square_id s = square_from_index64[i];
            // The low two bits are the colour, 1 or 2, and XOR with 3 swaps them. A man with bit 4
            // or 8 set has those swapped as well, so 5 becomes 10. An empty square must stay 0,
            // not become 3.
            ASSERT_EQ(twin.cell[flipped(s)],
                      b.cell[s] == 0 ? 0 : b.cell[s] ^ ((b.cell[s] & 12) ? 15 : 3));
            for (int colour = 0; colour < 2; ++colour) {
                EXPECT_EQ(attack_square_attacked(&b, s, colour),
                          attack_square_attacked(&twin, flipped(s), colour ^ 1))
                    << fen << " square " << s << " colour " << colour;
            }
            const piece_code man = b.cell[s];
            // Kings are passed over, since a pin is asked of a man that shields its king.
            if (man != 0 && (man & PIECE_FLAG_KING) == 0) {
                const int colour = (man & 3) - 1;
                EXPECT_EQ(attack_piece_pinned(&b, s, colour),
                          attack_piece_pinned(&twin, flipped(s), colour ^ 1))
                    << fen << " square " << s;
            }
        }
        check_record mine, theirs;
        attack_find_checkers(&mine, &b);
        attack_find_checkers(&theirs, &twin);
        // The last position is the double check from the Checkers test, so there both counts must
        // be 2.
        ASSERT_EQ(mine.checker_count, theirs.checker_count) << fen;
        EXPECT_TRUE(attack_checkers_valid(&mine));
    }
}

} // namespace
