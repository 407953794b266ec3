/*
 * Checks that making a move leaves a board record that agrees with a recomputation, and that
 * unmaking it brings the old record back. A recursive walk tries this on whole move trees, with
 * move lists worked out here by brute force, while the other tests pin single effects such as
 * castling rights, list order and key history. The tests share one static board and load it from a
 * FEN text before use. An undo record belongs to the move that filled it, so moves are unmade last
 * made first.
 */
#include "board/makemove.h"

#include "board/attack.h"
#include "board/fen.h"
#include "eval/pst.h"
#include "support/board_setup.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr const char *start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Gives the piece-square table distinct values for the length of a test, so that sums that
// went wrong show; the table is shared, so it is put back afterwards.
class MakemoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_board_tables_ready();
        std::memcpy(saved, piece_square_value, sizeof saved);
        for (int k = 0; k < 12; ++k) {
            for (int i = 0; i < 64; ++i) {
                // The remainder lies in 0 to 60, so v lies in -30 to 30; k = 1 and i = 0 give 37 -
                // 30 = 7 and the pair {7, 20}. Subtracting k in the second half keeps two pieces
                // apart on squares where they share the same v.
                const int v = (k * 37 + i * 11) % 61 - 30;
                piece_square_value[k][i] = {static_cast<int16_t>(v),
                                            static_cast<int16_t>(v * 3 - k)};
            }
        }
    }
    void TearDown() override {
        std::memcpy(piece_square_value, saved, sizeof saved);
    }
    pst_pair saved[12][64];
    static board b;
};
board MakemoveTest::b;

// The kind of a move is read off the position, so the text has to be parsed before the move is
// made on the board.
move_code parse(const board *b, const char *text) {
    const move_code m = move_parse_text(text, b);
    EXPECT_NE(m, MOVE_NONE) << text;
    return m;
}

void play(board *b, const char *text, undo_record *undo) {
    makemove_apply(b, parse(b, text), undo);
}

// The record as unmaking must restore it: every field, and the history entries in use.
::testing::AssertionResult same_record(const board *a, const board *c) {
    if (std::memcmp(a, c, offsetof(board, key_history)) != 0) {
        for (size_t i = 0; i < offsetof(board, key_history); i += sizeof(int32_t)) {
            if (std::memcmp(reinterpret_cast<const char *>(a) + i,
                            reinterpret_cast<const char *>(c) + i, sizeof(int32_t)) != 0) {
                return ::testing::AssertionFailure() << "records differ at byte " << i;
            }
        }
    }
    // Entries past key_history_size are left out, since making a move writes a key there and that
    // leftover means nothing once the move is unmade.
    if (std::memcmp(a->key_history, c->key_history, a->key_history_size * sizeof(zobrist_key)) !=
        0) {
        return ::testing::AssertionFailure() << "key history differs";
    }
    return ::testing::AssertionSuccess();
}

// An independent pseudo-legal move list from the rules alone, over all square pairs: the
// make/unmake walk must not depend on the generators it serves.
std::vector<move_code> pseudo_moves(const board *b) {
    std::vector<move_code> moves;
    const int side = b->side_to_move;
    const int push = pawn_push_step[side];
    for (int i = 0; i < 64; ++i) {
        const square_id from = square_from_index64[i];
        const piece_code piece = b->cell[from];
        // side + 1 is the colour bit of a piece code, 1 for White and 2 for Black, so empty
        // squares and the opponent's men are both skipped.
        if ((piece & (side + 1)) == 0) {
            continue;
        }
        for (int j = 0; j < 64; ++j) {
            const square_id to = square_from_index64[j];
            const piece_code target = b->cell[to];
            if (from == to || (target & (side + 1))) {
                continue;
            }
            const int d = to - from;
            const move_code code = move_make(from, to);
            if (piece & PIECE_FLAG_PAWN) {
                // The upper bits of a square hold its rank, and the XOR brings the home ranks of
                // both colours to the same number, so one comparison serves White and Black.
                const bool second_rank = ((from >> 4) ^ relative_rank_xor[side]) == 5;
                bool ok = false;
                if (target == PIECE_EMPTY) {
                    ok = d == push || (d == 2 * push && second_rank && b->cell[from + push] == 0);
                    // An en passant capture lands on an empty square, so it has to be found here
                    // and not among the ordinary captures.
                    if ((d == push + 1 || d == push - 1) && to == b->ep_target) {
                        moves.push_back(code | MOVE_FLAG_EN_PASSANT);
                    }
                } else {
                    ok = d == push + 1 || d == push - 1;
                }
                if (ok && promotion_rank_flag[to]) {
                    for (move_code p : {MOVE_PROMOTE_QUEEN, MOVE_PROMOTE_KNIGHT, MOVE_PROMOTE_ROOK,
                                        MOVE_PROMOTE_BISHOP}) {
                        moves.push_back(code | p);
                    }
                } else if (ok) {
                    moves.push_back(code);
                }
                continue;
            }
            // The table is indexed by the step between the squares, shifted so that negative steps
            // fit, and tells which pieces can cover it. The path check then drops sliders that
            // would have to jump.
            if ((delta_piece_mask[d + DELTA_OFFSET] & piece) && attack_path_clear(b, from, to)) {
                moves.push_back(code);
            }
        }
    }
    struct castle {
        int right;
        square_id king_from, king_to, rook_from;
    };
    const castle castles[4] = {{CASTLE_WHITE_KING, SQUARE_E1, SQUARE_G1, SQUARE_H1},
                               {CASTLE_WHITE_QUEEN, SQUARE_E1, SQUARE_C1, SQUARE_A1},
                               {CASTLE_BLACK_KING, SQUARE_E8, SQUARE_G8, SQUARE_H8},
                               {CASTLE_BLACK_QUEEN, SQUARE_E8, SQUARE_C8, SQUARE_A8}};
    for (const castle &c : castles) {
        // Rights 1 and 2 are White's, 4 and 8 Black's: for right 4, c.right & 3 is 0, so the
        // comparison holds only when Black is to move. The path runs up to the rook, so on the
        // queen side the b-file square must be empty too. Attacked squares on the king's way do
        // not matter here.
        if ((b->castle_rights & c.right) && ((c.right & 3) != 0) == (side == 0) &&
            attack_path_clear(b, c.king_from, c.rook_from)) {
            moves.push_back(move_make(c.king_from, c.king_to) | MOVE_FLAG_CASTLE);
        }
    }
    return moves;
}

// To be asked just after a move: side_to_move is then the opponent, so the mover is the other
// side, and slot 0 of its list holds its king.
bool mover_king_safe(const board *b) {
    return !attack_square_attacked(b, b->piece_list[b->side_to_move ^ 1][0], b->side_to_move);
}

// Makes every pseudo-legal move, checks the record after it against a recomputation and after
// unmaking against a copy taken before; goes deeper through the legal ones.
void walk(board *b, int depth, long *visited) {
    // Each depth has its own slot, so the copy held by an outer call survives the calls below it.
    // This limits depth to 7.
    static board before[8];
    board *copy = &before[depth];
    board_duplicate(copy, b);
    for (move_code m : pseudo_moves(b)) {
        undo_record undo;
        makemove_apply(b, m, &undo);
        ++*visited;
        ASSERT_TRUE(test_board_consistent(b)) << "after " << m;
        ASSERT_EQ(b->key_history_size, copy->key_history_size + 1);
        ASSERT_EQ(b->key_history[b->key_history_size - 1], copy->position_key);
        // Going deeper only when the mover's king is safe keeps the walk out of positions where a
        // king could be captured.
        if (depth > 1 && mover_king_safe(b)) {
            walk(b, depth - 1, visited);
        }
        makemove_revert(b, m, &undo);
        ASSERT_TRUE(same_record(b, copy)) << "after unmaking " << m;
    }
    undo_record undo;
    makemove_apply_null(b, &undo);
    ASSERT_TRUE(test_board_consistent(b));
    makemove_revert_null(b, &undo);
    ASSERT_TRUE(same_record(b, copy)) << "after unmaking the null move";
}

TEST_F(MakemoveTest, EveryMoveIsUndoneExactly) {
    const struct {
        const char *fen;
        int depth;
    } walks[] = {
        {start_fen, 3},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
        {"4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1", 3},
    };
    for (const auto &w : walks) {
        board_from_fen(&b, w.fen);
        long visited = 0;
        walk(&b, w.depth, &visited);
        EXPECT_GT(visited, 0) << w.fen;
        // A failed ASSERT in walk only returns from that call, and the calls above it go on, so
        // the test itself has to look for the failure.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "in the walk from " << w.fen;
            return;
        }
    }
}

TEST_F(MakemoveTest, DoublePushSetsTheTargetOnlyBesideAnEnemyPawn) {
    undo_record undo;
    board_from_fen(&b, start_fen);
    play(&b, "e2e4", &undo);
    EXPECT_EQ(b.ep_target, 0);
    board_from_fen(&b, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    const zobrist_key before = b.position_key;
    play(&b, "e2e4", &undo);
    EXPECT_EQ(b.ep_target, SQUARE_E3);
    EXPECT_EQ(b.position_key, key_compute_position(&b));
    EXPECT_NE(b.position_key ^ before, 0u);
    // Also when the pawn beside is pinned: the capture's legality is not asked.
    board_from_fen(&b, "8/8/8/8/k2p3R/8/4P3/4K3 w - - 0 1");
    // Taking on e3 would remove both pawns from the fourth rank and open the line from the rook on
    // h4 to the king on a4. That capture is illegal, yet the target is set all the same.
    play(&b, "e2e4", &undo);
    EXPECT_EQ(b.ep_target, SQUARE_E3);
    EXPECT_TRUE(test_board_consistent(&b));
}

TEST_F(MakemoveTest, EnPassantTakesThePawnBehindTheTarget) {
    board_from_fen(&b, "4k3/8/8/2pPp3/8/8/8/4K3 w - e6 0 1");
    static board copy;
    board_duplicate(&copy, &b);
    const int slot = b.list_slot[SQUARE_E5];
    undo_record undo;
    const move_code m = parse(&b, "d5e6");
    ASSERT_EQ(move_kind(m), MOVE_KIND_EN_PASSANT);
    makemove_apply(&b, m, &undo);
    EXPECT_TRUE(undo.was_capture);
    // The victim stands on e5 while the capturing pawn lands on e6, so the record must carry the
    // square; the destination alone would not tell where to put the pawn back.
    EXPECT_EQ(undo.victim_square, SQUARE_E5);
    EXPECT_EQ(undo.victim_piece, PIECE_BLACK_PAWN);
    EXPECT_EQ(undo.victim_slot, slot);
    EXPECT_EQ(b.cell[SQUARE_E5], PIECE_EMPTY);
    EXPECT_EQ(b.cell[SQUARE_E6], PIECE_WHITE_PAWN);
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_TRUE(test_board_consistent(&b));
    makemove_revert(&b, m, &undo);
    EXPECT_TRUE(same_record(&b, &copy));
}

TEST_F(MakemoveTest, CastlingRightsFollowTheSquaresTouched) {
    struct rights_case {
        const char *fen;
        const char *move;
        int rights;
    };
    // All four rights add up to 15: 1 and 2 for White's king and queen side, 4 and 8 for Black's.
    // Leaving a home square costs a right, and so does a capture on it: h1h8 costs 1 and 4 and
    // leaves 10, g2a8 costs only 8 and leaves 7.
    const rights_case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 10},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1g1", 14},
        {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "g2a8", 7},
    };
    for (const rights_case &c : cases) {
        board_from_fen(&b, c.fen);
        undo_record undo;
        play(&b, c.move, &undo);
        EXPECT_EQ(b.castle_rights, c.rights) << c.fen << " " << c.move;
        EXPECT_TRUE(test_board_consistent(&b)) << c.move;
    }
}

TEST_F(MakemoveTest, CastlingMovesTheRook) {
    struct castle_case {
        const char *fen;
        const char *move;
        square_id king, rook, rook_home;
    };
    const castle_case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", SQUARE_G1, SQUARE_F1, SQUARE_H1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", SQUARE_C1, SQUARE_D1, SQUARE_A1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", SQUARE_G8, SQUARE_F8, SQUARE_H8},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", SQUARE_C8, SQUARE_D8, SQUARE_A8},
    };
    static board copy;
    for (const castle_case &c : cases) {
        board_from_fen(&b, c.fen);
        board_duplicate(&copy, &b);
        const move_code m = parse(&b, c.move);
        ASSERT_EQ(move_kind(m), MOVE_KIND_CASTLE) << c.move;
        undo_record undo;
        makemove_apply(&b, m, &undo);
        EXPECT_EQ(b.cell[c.king] & PIECE_FLAG_KING, PIECE_FLAG_KING) << c.move;
        EXPECT_EQ(b.cell[c.rook] & PIECE_FLAG_ROOK, PIECE_FLAG_ROOK) << c.move;
        EXPECT_EQ(b.cell[c.rook_home], PIECE_EMPTY) << c.move;
        EXPECT_EQ(b.halfmove_clock, 1);
        EXPECT_TRUE(test_board_consistent(&b)) << c.move;
        makemove_revert(&b, m, &undo);
        EXPECT_TRUE(same_record(&b, &copy)) << c.move;
    }
}

TEST_F(MakemoveTest, PromotionsTakeTheirPlaceInTheList) {
    // White: king, two queens, rook, knight; the pawn on b7 takes on a8 or c8.
    board_from_fen(&b, "r1n1k3/1P6/8/8/8/8/8/QQ1RKN2 w - - 5 1");
    static board copy;
    board_duplicate(&copy, &b);
    undo_record undo;
    // Before the move White's list is e1, the two queens, d1, f1. The new queen goes in at slot 3
    // and pushes the rook on d1 to slot 4, so unmaking has to close that gap again.
    move_code m = parse(&b, "b7a8q");
    makemove_apply(&b, m, &undo);
    EXPECT_TRUE(undo.was_capture);
    EXPECT_EQ(b.piece_list[0][0], SQUARE_E1);
    EXPECT_EQ(b.piece_list[0][3], SQUARE_A8) << "after the king and the queens already there";
    EXPECT_EQ(b.piece_list[0][4], SQUARE_D1);
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_TRUE(test_board_consistent(&b));
    makemove_revert(&b, m, &undo);
    EXPECT_TRUE(same_record(&b, &copy));

    m = parse(&b, "b7c8n");
    makemove_apply(&b, m, &undo);
    EXPECT_EQ(b.piece_list[0][b.piece_count[0] - 1], SQUARE_C8) << "a knight goes to the end";
    EXPECT_TRUE(test_board_consistent(&b));
    makemove_revert(&b, m, &undo);
    EXPECT_TRUE(same_record(&b, &copy));

    // The list becomes e1, two queens, d1, b8, f1, so the knight shifts from slot 4 to 5.
    m = parse(&b, "b7b8r");
    makemove_apply(&b, m, &undo);
    EXPECT_FALSE(undo.was_capture);
    EXPECT_EQ(b.piece_list[0][4], SQUARE_B8) << "after the rook already there";
    EXPECT_EQ(b.piece_list[0][5], SQUARE_F1);
    EXPECT_TRUE(test_board_consistent(&b));
    makemove_revert(&b, m, &undo);
    EXPECT_TRUE(same_record(&b, &copy));
}

TEST_F(MakemoveTest, HalfmoveClockAndNullMove) {
    board_from_fen(&b, "4k3/8/8/3p4/8/8/4P3/4K1N1 w - - 7 1");
    undo_record undo;
    const move_code knight = parse(&b, "g1f3");
    makemove_apply(&b, knight, &undo);
    EXPECT_EQ(b.halfmove_clock, 8);
    makemove_revert(&b, knight, &undo);
    EXPECT_EQ(b.halfmove_clock, 7);
    play(&b, "e2e3", &undo);
    EXPECT_EQ(b.halfmove_clock, 0);

    board_from_fen(&b, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 7 1");
    play(&b, "e4d5", &undo);
    EXPECT_EQ(b.halfmove_clock, 0);
    // A capture by a piece resets the clock too, not only a pawn's.
    board_from_fen(&b, "4k3/8/8/3p4/8/2N5/8/4K3 w - - 5 1");
    play(&b, "c3d5", &undo);
    EXPECT_EQ(b.halfmove_clock, 0);

    board_from_fen(&b, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 7 1");
    play(&b, "e2e4", &undo);
    ASSERT_EQ(b.ep_target, SQUARE_E3);
    static board copy;
    board_duplicate(&copy, &b);
    undo_record null_undo;
    // The null move drops the en passant target, since that chance lasts for one ply only, and
    // adds a key to the history; unmaking has to put both right.
    makemove_apply_null(&b, &null_undo);
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_EQ(b.ep_target, 0);
    EXPECT_EQ(b.side_to_move, 0);
    EXPECT_EQ(b.castle_rights, copy.castle_rights);
    EXPECT_EQ(b.key_history[b.key_history_size - 1], copy.position_key);
    EXPECT_TRUE(test_board_consistent(&b));
    makemove_revert_null(&b, &null_undo);
    EXPECT_TRUE(same_record(&b, &copy));
}

// Knights shuffle back and forth far past the history's capacity, as a very long "position
// ... moves" line does: the history never overruns and every key the draw test can reach
// stays exact, also after a whole search line is made and unmade across a compaction.
TEST_F(MakemoveTest, LongGamesKeepTheReachableHistory) {
    board_from_fen(&b, start_fen);
    const char *cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<zobrist_key> pushed;
    for (int i = 0; i < 14000; ++i) {
        undo_record undo;
        pushed.push_back(b.position_key);
        play(&b, cycle[i % 4], &undo);
        ASSERT_LE(b.key_history_size, KEY_HISTORY_CAPACITY);
        // After move i there are i + 1 keys while none had to be dropped; later at least
        // KEY_HISTORY_REACH must remain.
        ASSERT_GE(b.key_history_size, i < KEY_HISTORY_REACH ? i + 1 : KEY_HISTORY_REACH);
        if (i % 4 == 3) {
            // After the last ply of a cycle the position equals the one four plies back, whose key
            // is fourth from the end.
            ASSERT_EQ(b.key_history[b.key_history_size - 4], b.position_key) << "move " << i;
        }
    }
    const int size = b.key_history_size;
    for (int d = 1; d <= KEY_HISTORY_REACH; ++d) {
        ASSERT_EQ(b.key_history[size - d], pushed[pushed.size() - d]) << d;
    }

    // Fill the history to one below capacity, then make and unmake 256 plies across the limit.
    while (b.key_history_size < KEY_HISTORY_CAPACITY - 1) {
        undo_record undo;
        pushed.push_back(b.position_key);
        // The key has just been pushed, so the number of plies played so far is one less than
        // pushed.size().
        play(&b, cycle[(pushed.size() - 1) % 4], &undo);
    }
    static board root;
    board_duplicate(&root, &b);
    static undo_record undos[256];
    static move_code line[256];
    for (int ply = 0; ply < 256; ++ply) {
        line[ply] = parse(&b, cycle[(pushed.size() + ply) % 4]);
        makemove_apply(&b, line[ply], &undos[ply]);
    }
    for (int ply = 255; ply >= 0; --ply) {
        makemove_revert(&b, line[ply], &undos[ply]);
    }
    // Keys dropped by a compaction do not come back on unmaking, so the history ends up shorter
    // than in the copy and same_record would not fit here.
    EXPECT_LT(b.key_history_size, root.key_history_size) << "a compaction happened";
    EXPECT_GE(b.key_history_size, KEY_HISTORY_REACH);
    for (int d = 1; d <= KEY_HISTORY_REACH; ++d) {
        // Counting from the end is needed because a compaction moves the kept keys to lower
        // indices.
        ASSERT_EQ(b.key_history[b.key_history_size - d],
                  root.key_history[root.key_history_size - d])
            << d;
    }
    EXPECT_EQ(b.position_key, root.position_key);
}

} // namespace
