// The developer programs perft, inspect and book, run as a developer runs them.
#include "support/book_files.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PerftToolTest, DividesByRootMoveInGenerationOrder) {
    const tool_run_result r = tool_run("perft", "2");
    ASSERT_EQ(r.status, 0) << r.output;
    // Each line here is eight characters with its newline, so the first 40 cover exactly five root
    // moves: knight moves come before pawn moves.
    EXPECT_EQ(r.output.substr(0, 40), "b1a3 20\nb1c3 20\ng1f3 20\ng1h3 20\na2a3 20\n");
    // Twenty root moves with 20 replies each give 400. The leading newline ties h2h4 to the last
    // place, right before the totals; the time varies between runs, so only its label is matched.
    EXPECT_NE(r.output.find("\nh2h4 20\nnodes 400 time "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" nps "), std::string::npos);
}

TEST(PerftToolTest, TakesTheFenAsOneArgumentOrAsFields) {
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    const tool_run_result one = tool_run("perft", "3 '" + fen + "'");
    // Unquoted, the four FEN fields arrive as separate arguments after the depth. The move
    // counters are left out in both forms.
    const tool_run_result fields = tool_run("perft", "3 " + fen);
    ASSERT_EQ(one.status, 0) << one.output;
    EXPECT_NE(one.output.find("nodes 97862 "), std::string::npos) << one.output;
    EXPECT_NE(one.output.find("e1c1 "), std::string::npos);
    EXPECT_NE(fields.output.find("nodes 97862 "), std::string::npos) << fields.output;
}

TEST(InspectToolTest, PrintsTheRecordAfterTheMoves) {
    const tool_run_result r =
        tool_run("inspect",
                 "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' e2e4 d7d5 e4e5 f7f5");
    ASSERT_EQ(r.status, 0) << r.output;
    // The f7f5 double step passes f6 beside the pawn on e5, so f6 appears as the en passant
    // square.
    const std::string expected_start =
        "fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1\n"
        "key 22a48b5a8e47ff78\n";
    EXPECT_EQ(r.output.substr(0, expected_start.size()), expected_start) << r.output;
    EXPECT_NE(r.output.find("\nchecker"), std::string::npos);
    EXPECT_NE(r.output.find("\ncheckers 0\nlegal "), std::string::npos) << r.output;
    // Nothing stands on f6, so this entry can only be the en passant capture.
    EXPECT_NE(r.output.find(" e5f6"), std::string::npos) << r.output;
}

TEST(InspectToolTest, CountsCheckersAndListsEvasions) {
    const tool_run_result r = tool_run("inspect", "'4r2k/8/8/8/8/R2n4/8/4K3 w - - 0 1'");
    ASSERT_EQ(r.status, 0) << r.output;
    // The rook on e8 and the knight on d3 both give check, so only king moves help: a3d3 would
    // take the knight but leave the rook's check. The rook covers e2 and the knight f2.
    EXPECT_NE(r.output.find("\ncheckers 2\nlegal e1d1 e1f1 e1d2\n"), std::string::npos) << r.output;
    const tool_run_result mate = tool_run("inspect", "'R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1'");
    EXPECT_NE(mate.output.find("\ncheckers 1\nlegal\n"), std::string::npos) << mate.output;
}

TEST(InspectToolTest, IllegalMoveAndBadFen) {
    // The first move is legal and puts the king on e2, so the second fails only after one has been
    // applied. Even then no partial record may be printed.
    const tool_run_result illegal =
        tool_run("inspect", "'4k3/8/8/8/8/8/8/4K3 w - - 0 1' e1e2 e2e4");
    EXPECT_EQ(illegal.status, 2);
    EXPECT_NE(illegal.output.find("e2e4"), std::string::npos) << illegal.output;
    EXPECT_EQ(illegal.output.find("fen "), std::string::npos) << illegal.output;
    const tool_run_result bad = tool_run("inspect", "'4k3/8/8/8/8/8/8/4K3 x - - 0 1'");
    EXPECT_EQ(bad.status, 1);
    // The placement field fills offsets 0 to 18 and a space sits at 19, so the bad side letter is
    // at 20, counting from zero.
    EXPECT_EQ(bad.output, "board_from_fen(): bad FEN (pos=20)\n");
}

TEST(BookToolTest, ListsTheRunAndDrawsFromIt) {
    const std::string folder = test_book_folder();
    // The keys of the start position and of the castling position, as inspect prints them.
    const uint64_t start = 0x463b96181691fc9cULL;
    const uint64_t castles = 0xfda239cc692a6053ULL;
    // Keys ascend and equal keys are adjacent. The last record, one key above the castling
    // position's, must not show up in that position's run.
    const std::string book =
        test_book_write(folder + "/book.bin", {{start, test_book_move("e2e4"), 5},
                                               {start, test_book_move("e2e5"), 0},
                                               {start, test_book_move("a7a8", 4), 0},
                                               {start, test_book_move("d2d4"), 0},
                                               {castles, test_book_move("e1h1"), 1},
                                               {castles + 1, test_book_move("e2e4"), 1}});
    const tool_run_result r = tool_run(
        "book", "'" + book + "' 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'");
    ASSERT_EQ(r.status, 0) << r.output;
    // The two unmatched moves are illegal from the start position. Since e2e4 holds all the
    // weight, the draw has one possible outcome.
    EXPECT_EQ(r.output, "records 6\n"
                        "key 463b96181691fc9c\n"
                        "record e2e4 weight 5\n"
                        "record e2e5 weight 0 unmatched\n"
                        "record a7a8q weight 0 unmatched\n"
                        "record d2d4 weight 0\n"
                        "move e2e4\n");
    // The FEN as six fields; castling written as the king onto its rook.
    const tool_run_result castle =
        tool_run("book", "'" + book + "' r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(castle.output, "records 6\nkey fda239cc692a6053\nrecord e1g1 weight 1\nmove e1g1\n");
    const tool_run_result absent =
        tool_run("book", "'" + book + "' '4k3/8/8/8/8/8/8/4K3 w - - 0 1'");
    // A position without records is a normal answer, not a failure.
    EXPECT_EQ(absent.status, 0);
    EXPECT_EQ(absent.output, "records 6\nkey 5e854d7a97eb14c6\nmove none\n");
    const tool_run_result folder_book =
        tool_run("book", "'" + folder + "' '4k3/8/8/8/8/8/8/4K3 w - - 0 1'");
    EXPECT_EQ(folder_book.status, 2);
    EXPECT_EQ(folder_book.output, "book: no book in " + folder + "\n");
    test_book_folder_remove(folder);
}

} // namespace
