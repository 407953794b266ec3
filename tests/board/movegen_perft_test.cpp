// The move machinery as a whole: perft against published counts and against an independent
// generator, and a walk that checks at every node that the generators, the legality tests
// and make/unmake agree with each other and with recomputations.
#include "board/attack.h"
#include "board/evasion.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/rules.h"
#include "board/see.h"
#include "eval/pst.h"
#include "support/position_setup.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Tests move generation by setting up boards from FEN tables and comparing answers reached by
// different routes. The perft tests compare leaf counts, while the walk compares generators and
// legality tests at each node it visits. The fingerprint pins list order, and a last test compares
// counts per root move with Stockfish when it is installed. The recursive functions share one
// board and change it in place, so each move applied must be reverted before the next. The
// published positions also seed the random ones, so editing that table affects several tests.
constexpr const char *published_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
};

// One expected count: position indexes the FEN array passed along with the table, so inserting a
// FEN in the middle shifts the meaning of the cases after it. Depth is in plies and nodes is the
// perft total at that depth.
struct perft_case {
    int position;
    int depth;
    uint64_t nodes;
};

constexpr perft_case perft_cases[] = {
    {0, 1, 20},     {0, 2, 400},    {0, 3, 8902}, {0, 4, 197281}, {1, 1, 48},
    {1, 2, 2039},   {1, 3, 97862},  {2, 1, 14},   {2, 2, 191},    {2, 3, 2812},
    {2, 4, 43238},  {2, 5, 674624}, {3, 1, 6},    {3, 2, 264},    {3, 3, 9467},
    {3, 4, 422333}, {4, 1, 44},     {4, 2, 1486}, {4, 3, 62379},
};

// Both array lengths are deduced from the arguments, so tables of different sizes share this code.
// The index c.position is not checked against fen_count, so a case must name an existing row.
template <size_t fen_count, size_t case_count>
void expect_perft_counts(const char *const (&fens)[fen_count],
                         const perft_case (&cases)[case_count]) {
    for (const perft_case &c : cases) {
        // Static storage keeps the record off the stack; the setup call below refills it for each
        // case, so no case starts from the board the previous one left.
        static board b;
        test_board_from_fen(&b, fens[c.position]);
        EXPECT_EQ(movegen_perft(&b, c.depth), c.nodes) << fens[c.position] << " depth " << c.depth;
    }
}

TEST(MovegenPerftTest, PublishedCounts) {
    expect_perft_counts(published_fens, perft_cases);
}

// Set-up positions where an en-passant capture answers a check by blocking its line (counts as
// stockfish gives them); the last one's block would open the king's rank and is illegal.
constexpr const char *en_passant_block_fens[] = {
    "8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1",
    "4kq2/8/8/3pP3/1K6/8/8/8 w - d6 0 1",
    "8/8/8/8/2kPp2R/8/8/4KQ2 b - d3 0 1",
};

// In position 0 the queen on f1 checks along the diagonal to b5. Black has five king moves (a4,
// b4, a5, b6, c6) plus e4d3, which blocks on d3, hence 6. In position 2 e4d3 would lift both d4
// and e4 off the fourth rank and open the rook on h4 to the king on c4, so only five king moves
// remain. Position 1 is position 0 with the colours swapped, which is why their counts agree.
constexpr perft_case en_passant_block_cases[] = {
    {0, 1, 6}, {0, 2, 121}, {0, 3, 711}, {1, 1, 6}, {1, 3, 711}, {2, 1, 5}, {2, 3, 849},
};

TEST(MovegenPerftTest, EnPassantThatBlocksACheck) {
    expect_perft_counts(en_passant_block_fens, en_passant_block_cases);
}

// ---- The consistency walk ----

std::vector<move_code> sorted(const move_list *list) {
    std::vector<move_code> moves(list->moves, list->moves + list->count);
    std::sort(moves.begin(), moves.end());
    return moves;
}

// The record up to what it uses: list slots past each terminator and the key history past
// its size hold nothing.
bool same_record(const board *a, const board *b) {
    // Scratch copies, because the unused slots are cleared before comparing and the arguments must
    // stay untouched.
    static board x;
    static board y;
    std::memcpy(&x, a, offsetof(board, key_history));
    std::memcpy(&y, b, offsetof(board, key_history));
    for (board *r : {&x, &y}) {
        for (int32_t c = 0; c < 2; ++c) {
            // Starts one past the count so that the terminator itself is still compared. With
            // piece_count 16, slots 17 to 31 are cleared and slot 16 keeps its value.
            for (int32_t i = r->piece_count[c] + 1; i < 32; ++i) {
                r->piece_list[c][i] = 0;
            }
            for (int32_t i = r->pawn_count[c] + 1; i < 16; ++i) {
                r->pawn_list[c][i] = 0;
            }
        }
    }
    if (std::memcmp(&x, &y, offsetof(board, key_history)) != 0) {
        return false;
    }
    // Only the first key_history_size keys are compared; entries beyond that may differ after a
    // move was made and taken back.
    return std::memcmp(a->key_history, b->key_history,
                       sizeof(zobrist_key) * static_cast<size_t>(a->key_history_size)) == 0;
}

// The derived fields of the record, recomputed from the cells.
void expect_derived_fields(const board *b, const std::string &where) {
    EXPECT_EQ(b->position_key, key_compute_position(b)) << where;
    EXPECT_EQ(b->pawn_structure_key, key_compute_pawns(b)) << where;
    EXPECT_EQ(b->kind_count_key, key_compute_kind_counts(b)) << where;
    EXPECT_EQ(b->pst_opening, board_pst_opening_total(b)) << where;
    EXPECT_EQ(b->pst_endgame, board_pst_endgame_total(b)) << where;
    int32_t kinds[16] = {};
    int32_t ranks[2][16] = {};
    int32_t men = 0;
    for (int32_t i = 0; i < 64; ++i) {
        const int32_t square = square_from_index64[i];
        const int32_t code = b->cell[square];
        if (code == 0) {
            // An empty square must hold -1, so a slot left behind by a man that moved away or was
            // captured is caught here.
            EXPECT_EQ(b->list_slot[square], -1) << where;
            continue;
        }
        ++men;
        ++kinds[piece_kind_index[code]];
        // The low two bits of a man's code are 1 or 2 for the two colours, giving index 0 or 1. A
        // code with either bit of 12 set is looked up in the pawn list, any other in the piece
        // list.
        const int32_t colour = (code & 3) - 1;
        const int32_t slot = b->list_slot[square];
        if (code & 12) {
            // The low four bits of a square are its file and the higher bits its rank, offset by
            // 4. The rank is first turned to the side's own view by the xor; if that yields 5, the
            // bit is 1 << 1 = 2.
            ranks[colour][square & 15] |= 1 << (((square >> 4) ^ relative_rank_xor[colour]) - 4);
            // Must be fatal: a negative slot would index before the start of the list on the next
            // line.
            ASSERT_GE(slot, 0) << where;
            EXPECT_EQ(b->pawn_list[colour][slot], square) << where;
        } else {
            ASSERT_GE(slot, 0) << where;
            EXPECT_EQ(b->piece_list[colour][slot], square) << where;
        }
    }
    EXPECT_EQ(men, b->men_total) << where;
    for (int32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(kinds[k], b->kind_count[k]) << where << " kind " << k;
    }
    for (int32_t colour = 0; colour < 2; ++colour) {
        // Both lists end with a 0 right after their last man, and slot 0 of the piece list is the
        // king. Other code here relies on that when it reads piece_list[side][0] as the king's
        // square.
        EXPECT_EQ(b->piece_list[colour][b->piece_count[colour]], 0) << where;
        EXPECT_EQ(b->pawn_list[colour][b->pawn_count[colour]], 0) << where;
        EXPECT_EQ(b->cell[b->piece_list[colour][0]], PIECE_WHITE_KING + colour) << where;
        for (int32_t i = 1; i < b->piece_count[colour]; ++i) {
            // Pieces stay ordered by ordinal, highest first, with equal ordinals allowed. A make
            // or unmake that puts a man back in the wrong slot breaks this.
            EXPECT_LE(piece_ordinal[b->cell[b->piece_list[colour][i]]],
                      piece_ordinal[b->cell[b->piece_list[colour][i - 1]]])
                << where;
        }
        for (int32_t f = 0; f < 16; ++f) {
            EXPECT_EQ(ranks[colour][f], b->pawn_ranks_by_file[colour][f]) << where;
        }
    }
}

// Counts how often the walk met each special case. The checks field counts nodes where the side to
// move is in check, while quiet_checks counts moves that give check. Castles and en passant are
// counted over pseudo-legal moves, so illegal ones are included.
struct walk_stats {
    uint64_t nodes = 0;
    uint64_t checks = 0;
    uint64_t quiet_checks = 0;
    uint64_t en_passant = 0;
    uint64_t castles = 0;
};

// Runs every comparison for one position. Moves are tried on the board itself and taken back at
// once, so the caller gets the same position again. The FEN is written first so that each failure
// message names the position.
void check_node(board *b, walk_stats *stats, bool full_codes) {
    char fen[FEN_TEXT_SIZE];
    board_write_fen(b, fen, sizeof fen);
    const std::string where = fen;
    ++stats->nodes;
    expect_derived_fields(b, where);

    move_list pseudo;
    movegen_pseudo_moves(&pseudo, b);
    move_list captures;
    movegen_captures(&captures, b);
    move_list quiets;
    movegen_quiets(&quiets, b);
    // Captures plus quiets hold exactly the full pseudo-legal list.
    move_list both = captures;
    for (int32_t i = 0; i < quiets.count; ++i) {
        both.moves[both.count++] = quiets.moves[i];
    }
    ASSERT_EQ(sorted(&both), sorted(&pseudo)) << where;

    // The legal list is the pseudo-legal moves that leave the king safe, found by making them.
    check_record checks;
    // Taken before any move is tried, since the record describes the checkers of this node and
    // later decides which comparisons apply.
    attack_find_checkers(&checks, b);
    EXPECT_EQ(checks.checker_count > 0, board_in_check(b)) << where;
    move_list made_safe;
    made_safe.count = 0;
    for (int32_t i = 0; i < pseudo.count; ++i) {
        const move_code m = pseudo.moves[i];
        // One static copy is enough because this function does not recurse; walk needs one per
        // depth.
        static board before;
        before = *b;
        undo_record undo;
        makemove_apply(b, m, &undo);
        // Castling is never an answer to check, wherever the king lands.
        const bool safe = board_mover_king_safe(b) &&
                          !(move_kind(m) == MOVE_KIND_CASTLE && checks.checker_count > 0);
        const int32_t castled = move_kind(m) == MOVE_KIND_CASTLE;
        makemove_revert(b, m, &undo);
        ASSERT_TRUE(same_record(&before, b)) << where << " " << test_move_text(m);
        if (safe) {
            made_safe.moves[made_safe.count++] = m;
        }
        // Out of check the test must agree with making the move for each pseudo-legal move. In
        // check it is compared only on the moves of the evasion generator further down.
        if (checks.checker_count == 0) {
            EXPECT_EQ(legal_keeps_king_safe(m, b), safe) << where << " " << test_move_text(m);
        }
        stats->castles += castled;
        EXPECT_TRUE(legal_pseudo_move(m, b)) << where << " " << test_move_text(m);
    }
    move_list legal;
    movegen_legal_moves(&legal, b);
    if (checks.checker_count == 0) {
        // Compared as text, so the order counts too: out of check the legal list must keep the
        // pseudo-legal order. In check only the set of moves is compared with the tried moves, and
        // the order is then checked against the filtered evasions.
        ASSERT_EQ(test_moves_text(&legal), test_moves_text(&made_safe)) << where;
    } else {
        ++stats->checks;
        ASSERT_EQ(sorted(&legal), sorted(&made_safe)) << where;
        // Pseudo-legal evasions filtered by the king-safety test give the same moves.
        move_list evasions;
        movegen_pseudo_evasions(&evasions, b, &checks);
        move_list kept;
        kept.count = 0;
        for (int32_t i = 0; i < evasions.count; ++i) {
            if (legal_keeps_king_safe(evasions.moves[i], b)) {
                kept.moves[kept.count++] = evasions.moves[i];
            }
        }
        EXPECT_EQ(test_moves_text(&kept), test_moves_text(&legal)) << where;
        EXPECT_EQ(movegen_any_legal_evasion(b, &checks), legal.count > 0) << where;
    }
    EXPECT_EQ(board_checkmated(b), checks.checker_count > 0 && legal.count == 0) << where;
    EXPECT_EQ(board_stalemated(b), checks.checker_count == 0 && legal.count == 0) << where;

    // Gives-check against making the move and looking.
    for (int32_t i = 0; i < pseudo.count; ++i) {
        const move_code m = pseudo.moves[i];
        undo_record undo;
        // Read before the move is made, since making it passes the turn. Afterwards mover ^ 1
        // selects the opponent's list, whose slot 0 is the king that may be in check.
        const int32_t mover = b->side_to_move;
        makemove_apply(b, m, &undo);
        const bool check = attack_square_attacked(b, b->piece_list[mover ^ 1][0], mover);
        makemove_revert(b, m, &undo);
        EXPECT_EQ(legal_gives_check(m, b), check) << where << " " << test_move_text(m);
        stats->en_passant += move_kind(m) == MOVE_KIND_EN_PASSANT;
        // The exchange never changes the board.
        see_of_move(m, b);
    }

    // Quiet checks: quiet moves and castlings that give check, each once, and among the moves
    // that do not leave the mover's king attacked all of them. (A king stepping next to the
    // other king "attacks" it but is never playable, and the generator leaves it out.)
    move_list quiet_checks;
    movegen_quiet_checks(&quiet_checks, b);
    std::vector<move_code> wanted;
    for (int32_t i = 0; i < quiets.count; ++i) {
        const move_code m = quiets.moves[i];
        undo_record undo;
        const int32_t mover = b->side_to_move;
        makemove_apply(b, m, &undo);
        const bool check = attack_square_attacked(b, b->piece_list[mover ^ 1][0], mover);
        const bool playable = board_mover_king_safe(b);
        makemove_revert(b, m, &undo);
        const bool listed = std::find(quiet_checks.moves, quiet_checks.moves + quiet_checks.count,
                                      m) != quiet_checks.moves + quiet_checks.count;
        // The two directions differ on purpose. A listed move must give check even if it is not
        // playable, but a move that gives check may be missing only if it leaves the mover's own
        // king attacked.
        if (listed) {
            EXPECT_TRUE(check) << where << " " << test_move_text(m);
        } else {
            EXPECT_FALSE(check && playable) << where << " missing " << test_move_text(m);
        }
        stats->quiet_checks += check && playable;
    }
    std::vector<move_code> generated = sorted(&quiet_checks);
    // Finding duplicates by comparing neighbours works only because the list was sorted first.
    EXPECT_EQ(std::adjacent_find(generated.begin(), generated.end()), generated.end()) << where;
    for (move_code m : generated) {
        EXPECT_NE(std::find(quiets.moves, quiets.moves + quiets.count, m),
                  quiets.moves + quiets.count)
            << where << " not quiet " << test_move_text(m);
    }

    // Pseudo-legality of every from-to code: exactly the listed moves.
    if (full_codes) {
        // 4096 is 64 from-squares times 64 to-squares. The listed moves were already confirmed
        // above, so what this adds is mainly the refusals: a code absent from the list must be
        // rejected, including moves from empty squares or onto own men.
        for (int32_t code = 0; code < 4096; ++code) {
            const move_code m = static_cast<move_code>(code);
            const bool listed = std::find(pseudo.moves, pseudo.moves + pseudo.count, m) !=
                                pseudo.moves + pseudo.count;
            ASSERT_EQ(legal_pseudo_move(m, b), listed) << where << " " << test_move_text(m);
            const bool quiet = std::find(quiets.moves, quiets.moves + quiets.count, m) !=
                               quiets.moves + quiets.count;
            ASSERT_EQ(legal_pseudo_quiet(m, b), quiet) << where << " " << test_move_text(m);
        }
    }
}

// Checks the node before testing the depth, so leaves are checked as well. The costly scan of all
// codes runs only with two or more plies left: a depth 3 walk does it at the root and after the
// first move, a depth 1 walk not at all.
void walk(board *b, int depth, walk_stats *stats) {
    check_node(b, stats, depth >= 2);
    // A failed ASSERT returns only from the function it stands in, so the recursion has to ask for
    // the failure itself to stop.
    if (depth == 0 || testing::Test::HasFatalFailure()) {
        return;
    }
    move_list legal;
    movegen_legal_moves(&legal, b);
    for (int32_t i = 0; i < legal.count; ++i) {
        // Static, so all recursion levels share the array, and indexing by remaining depth keeps a
        // deeper call from overwriting its caller's copy. With 8 entries the starting depth may be
        // at most 7.
        static board before[8];
        before[depth] = *b;
        undo_record undo;
        makemove_apply(b, legal.moves[i], &undo);
        walk(b, depth - 1, stats);
        makemove_revert(b, legal.moves[i], &undo);
        ASSERT_TRUE(same_record(&before[depth], b)) << test_move_text(legal.moves[i]);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// Filled with arbitrary values, so that the incremental sums are tested for real.
void scramble_piece_square_values() {
    uint32_t seed = 12345;
    for (int32_t k = 0; k < 12; ++k) {
        for (int32_t i = 0; i < 64; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The remainder lies in 0 to 200, so values run from -100 to 100. The first step turns
            // seed 12345 into 3554416254; shifted right by 16 that is 54236, its remainder by 201
            // is 167, and the first opening value becomes 67.
            piece_square_value[k][i].opening = static_cast<int16_t>((seed >> 16) % 201) - 100;
            seed = seed * 1103515245u + 12345u;
            piece_square_value[k][i].endgame = static_cast<int16_t>((seed >> 16) % 201) - 100;
        }
    }
}

// These positions also feed the recorded fingerprint, so adding, removing or reordering one
// changes that number. The en-passant block positions do not feed it.
constexpr const char *walk_fens[] = {
    // Checks, pins, en passant into a discovered check, promotions, castling through attacks.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",   "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",
    "4k3/8/8/2pP4/2K5/8/8/8 w - c6 0 1",       "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "8/5b2/8/3pP3/2K5/8/8/k7 w - d6 0 1",
    "4r2k/5P2/8/R7/8/2N5/8/4KB2 w - - 0 1",
};

// ---- Against an independent generator ----

constexpr const char *stockfish_path = "/usr/games/stockfish";

// Positions reached by seeded random play from the published ones.
std::vector<std::string> random_positions(int count) {
    std::vector<std::string> fens;
    uint32_t seed = 20261221;
    for (int i = 0; i < count; ++i) {
        static board b;
        // The 5 must match the number of published positions, which are used in turn.
        test_board_from_fen(&b, published_fens[i % 5]);
        seed = seed * 1664525u + 1013904223u;
        // The top byte of the seed modulo 24 gives 0 to 23, so each game lasts 1 to 24 plies
        // unless it ends sooner.
        const int plies = 1 + static_cast<int>((seed >> 24) % 24);
        for (int p = 0; p < plies; ++p) {
            move_list legal;
            movegen_legal_moves(&legal, &b);
            // Without legal moves the game stops here, which also avoids a remainder by zero
            // below. The mated or stalemated position is still returned.
            if (legal.count == 0) {
                break;
            }
            seed = seed * 1664525u + 1013904223u;
            // The low 8 bits are dropped because in a generator that wraps at a power of two they
            // repeat after short periods.
            const move_code m = legal.moves[(seed >> 8) % static_cast<uint32_t>(legal.count)];
            undo_record undo;
            makemove_apply(&b, m, &undo);
        }
        char fen[FEN_TEXT_SIZE];
        board_write_fen(&b, fen, sizeof fen);
        fens.push_back(fen);
    }
    return fens;
}

// Saves the global piece-square table, walks all positions with scrambled values, then restores
// it. The scramble must come before the boards are set up, because their stored totals have to
// match the table in force while moves are made.
TEST(MovegenPerftTest, ConsistencyWalk) {
    static pst_pair saved[12][64];
    std::memcpy(saved, piece_square_value, sizeof saved);
    scramble_piece_square_values();
    walk_stats stats;
    struct walk_case {
        const char *fen;
        int depth;
    };
    std::vector<walk_case> cases;
    for (const char *fen : published_fens) {
        cases.push_back({fen, 2});
    }
    for (const char *fen : walk_fens) {
        cases.push_back({fen, 3});
    }
    for (const char *fen : en_passant_block_fens) {
        cases.push_back({fen, 2});
    }
    // Keeps the strings alive while cases holds only pointers into them, so this vector must
    // outlive the loop and must not be changed.
    const std::vector<std::string> randoms = random_positions(40);
    for (const std::string &fen : randoms) {
        cases.push_back({fen.c_str(), 1});
    }
    for (const walk_case &c : cases) {
        static board b;
        test_board_from_fen(&b, c.fen);
        walk(&b, c.depth, &stats);
        // Breaks instead of returning, so that the saved table is put back even after a fatal
        // failure.
        if (HasFatalFailure()) {
            break;
        }
    }
    std::memcpy(piece_square_value, saved, sizeof saved);
    // The walk must have met the special cases it is there for.
    EXPECT_GT(stats.checks, 30u);
    EXPECT_GT(stats.quiet_checks, 100u);
    EXPECT_GT(stats.en_passant, 10u);
    EXPECT_GT(stats.castles, 100u);
    std::printf("walked %" PRIu64 " nodes, %" PRIu64 " in check\n", stats.nodes, stats.checks);
}

// Every generator's list in order, and the answers of the single-move tests, folded into one
// number over a walk of the published, walk and random positions. The order is part of each
// generator's contract, so the number is recorded: a change that moves it changes the search.
class generation_fingerprint {
  public:
    // Folds in the word one byte at a time, lowest first, by xor and then multiplication, as
    // 64-bit FNV-1a does. Taking bytes by shifting makes the result independent of the machine's
    // byte order, and the multiplication between bytes makes it depend on their sequence.
    void add(uint64_t word) {
        for (int32_t i = 0; i < 8; ++i) {
            hash_ = (hash_ ^ ((word >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
    }
    void add_list(const move_list *list) {
        // The length goes in first so that boundaries between lists count: moves a, b followed by
        // c hash differently from a followed by b, c.
        add(static_cast<uint64_t>(list->count));
        for (int32_t i = 0; i < list->count; ++i) {
            add(list->moves[i]);
        }
    }
    uint64_t value() const {
        return hash_;
    }

  private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Adds the lists in a fixed sequence, then recurses over the legal moves. The sequence is part of
// the recorded number, so swapping two calls changes it even when the generators behave the same.
void fingerprint_node(board *b, generation_fingerprint *print, int depth) {
    move_list list;
    movegen_pseudo_moves(&list, b);
    print->add_list(&list);
    for (int32_t i = 0; i < list.count; ++i) {
        const move_code m = list.moves[i];
        // Packs four answers into one word: bits 0 to 2 hold the yes/no tests and the upper half
        // the exchange value. A safe, checking, quiet move worth -100 gives 0xFFFFFF9C00000007. In
        // check the answers are simply recorded, not judged.
        print->add(static_cast<uint64_t>(legal_keeps_king_safe(m, b)) |
                   static_cast<uint64_t>(legal_gives_check(m, b)) << 1 |
                   static_cast<uint64_t>(legal_pseudo_quiet(m, b)) << 2 |
                   static_cast<uint64_t>(static_cast<uint32_t>(see_of_move(m, b))) << 32);
    }
    movegen_captures(&list, b);
    print->add_list(&list);
    movegen_quiets(&list, b);
    print->add_list(&list);
    movegen_quiet_checks(&list, b);
    print->add_list(&list);
    check_record checks;
    attack_find_checkers(&checks, b);
    // Evasions are generated from the check record, so this list is added only at nodes in check.
    if (checks.checker_count > 0) {
        movegen_pseudo_evasions(&list, b, &checks);
        print->add_list(&list);
    }
    move_list legal;
    movegen_legal_moves(&legal, b);
    print->add_list(&legal);
    if (depth == 0) {
        return;
    }
    for (int32_t i = 0; i < legal.count; ++i) {
        undo_record undo;
        makemove_apply(b, legal.moves[i], &undo);
        fingerprint_node(b, print, depth - 1);
        makemove_revert(b, legal.moves[i], &undo);
    }
}

TEST(MovegenPerftTest, GenerationOrderMatchesTheRecordedFingerprint) {
    generation_fingerprint print;
    for (const char *fen : published_fens) {
        static board b;
        test_board_from_fen(&b, fen);
        fingerprint_node(&b, &print, 2);
        // The per-move counts of perft in generation order.
        move_list legal;
        movegen_legal_moves(&legal, &b);
        for (int32_t i = 0; i < legal.count; ++i) {
            undo_record undo;
            makemove_apply(&b, legal.moves[i], &undo);
            // The move code goes in before its count, which ties each perft result to its root
            // move and its place in the order.
            print.add(legal.moves[i]);
            print.add(movegen_perft(&b, 2));
            makemove_revert(&b, legal.moves[i], &undo);
        }
    }
    for (const char *fen : walk_fens) {
        static board b;
        test_board_from_fen(&b, fen);
        fingerprint_node(&b, &print, 2);
    }
    for (const std::string &fen : random_positions(60)) {
        static board b;
        test_board_from_fen(&b, fen.c_str());
        fingerprint_node(&b, &print, 1);
    }
    // Depends on the generators and also on the FEN tables, the random seeds, the depths and the
    // order of the calls above. A mismatch tells that something moved, not what.
    EXPECT_EQ(print.value(), 0xfc5b10b8cc27c84cull);
}

TEST(MovegenPerftTest, AgreesWithStockfishOnRandomPositions) {
    if (access(stockfish_path, X_OK) != 0) {
        GTEST_SKIP() << "no " << stockfish_path << " (Debian package stockfish) to compare with";
    }
    const int depth = 3;
    std::vector<std::string> fens = random_positions(60);
    fens.insert(fens.end(), std::begin(en_passant_block_fens), std::end(en_passant_block_fens));
    // A writable array, because mkstemp replaces the trailing X characters with the name it chose.
    // The descriptor is closed straight away and the file is reopened by name.
    char script[] = "/tmp/quon-perft-XXXXXX";
    const int fd = mkstemp(script);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The inner scope closes the stream, which flushes the script to disk before the engine is
        // started on it.
        std::ofstream out(script);
        for (const std::string &fen : fens) {
            out << "position fen " << fen << "\ngo perft " << depth << "\n";
        }
        out << "quit\n";
    }
    const std::string command = std::string(stockfish_path) + " < " + script + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // Starts with one empty map, and each total line closes the current map by opening the next.
    // After n positions there are n + 1 maps with the last one empty, so answers[i] belongs to
    // fens[i].
    std::vector<std::map<std::string, uint64_t>> answers(1);
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        char move[16];
        unsigned long long count = 0;
        if (std::strncmp(line, "Nodes searched", 14) == 0) {
            // A line such as e2e4: 600 yields the move and its count; banner lines fail to match
            // both fields and are skipped. The limit of 15 characters leaves room for the
            // terminator in move.
            answers.emplace_back();
        } else if (std::sscanf(line, "%15[a-h1-8qrbn]: %llu", move, &count) == 2) {
            answers.back()[move] = count;
        }
    }
    pclose(pipe);
    unlink(script);
    // Fatal because the loop below indexes answers by position; output that broke off early would
    // otherwise be read past its end.
    ASSERT_GE(answers.size(), fens.size());
    for (size_t i = 0; i < fens.size(); ++i) {
        static board b;
        test_board_from_fen(&b, fens[i].c_str());
        std::map<std::string, uint64_t> ours;
        move_list legal;
        movegen_legal_moves(&legal, &b);
        for (int32_t j = 0; j < legal.count; ++j) {
            undo_record undo;
            makemove_apply(&b, legal.moves[j], &undo);
            // The root move uses up one ply, so the count below it is taken at depth - 1, here 2.
            // Keeping one count per move makes a mismatch point to the move where the generators
            // part.
            ours[test_move_text(legal.moves[j])] = movegen_perft(&b, depth - 1);
            makemove_revert(&b, legal.moves[j], &undo);
        }
        // Maps compare by move text, so the order in which either side lists its moves does not
        // matter, while a missing or extra move fails just like a wrong count.
        EXPECT_EQ(ours, answers[i]) << fens[i];
    }
}

} // namespace
