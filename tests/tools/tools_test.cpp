// The developer programs perft, inspect and book, run as a developer runs them.
#include "support/book_files.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct run_result {
    std::string out;
    int status;
};

// Runs the tool with the arguments (already quoted for the shell); standard error is folded
// into the output after standard output.
run_result run_tool(const std::string &tool, const std::string &arguments) {
    const std::string command =
        std::string(QUON_TOOLS_DIR) + "/" + tool + " " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    run_result result{"", -1};
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.out.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(PerftToolTest, DividesByRootMoveInGenerationOrder) {
    const run_result r = run_tool("perft", "2");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, 40), "b1a3 20\nb1c3 20\ng1f3 20\ng1h3 20\na2a3 20\n");
    EXPECT_NE(r.out.find("\nh2h4 20\nnodes 400 time "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" nps "), std::string::npos);
}

TEST(PerftToolTest, TakesTheFenAsOneArgumentOrAsFields) {
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    const run_result one = run_tool("perft", "3 '" + fen + "'");
    const run_result fields = run_tool("perft", "3 " + fen);
    ASSERT_EQ(one.status, 0) << one.out;
    EXPECT_NE(one.out.find("nodes 97862 "), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("e1c1 "), std::string::npos);
    EXPECT_NE(fields.out.find("nodes 97862 "), std::string::npos) << fields.out;
}

TEST(InspectToolTest, PrintsTheRecordAfterTheMoves) {
    const run_result r =
        run_tool("inspect",
                 "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' e2e4 d7d5 e4e5 f7f5");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string expected_start =
        "fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1\n"
        "key 22a48b5a8e47ff78\n";
    EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start) << r.out;
    EXPECT_NE(r.out.find("\nchecker"), std::string::npos);
    EXPECT_NE(r.out.find("\ncheckers 0\nlegal "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" e5f6"), std::string::npos) << r.out;
}

TEST(InspectToolTest, CountsCheckersAndListsEvasions) {
    const run_result r = run_tool("inspect", "'4r2k/8/8/8/8/R2n4/8/4K3 w - - 0 1'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\ncheckers 2\nlegal e1d1 e1f1 e1d2\n"), std::string::npos) << r.out;
    const run_result mate = run_tool("inspect", "'R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1'");
    EXPECT_NE(mate.out.find("\ncheckers 1\nlegal\n"), std::string::npos) << mate.out;
}

TEST(InspectToolTest, IllegalMoveAndBadFen) {
    const run_result illegal = run_tool("inspect", "'4k3/8/8/8/8/8/8/4K3 w - - 0 1' e1e2 e2e4");
    EXPECT_EQ(illegal.status, 2);
    EXPECT_NE(illegal.out.find("e2e4"), std::string::npos) << illegal.out;
    EXPECT_EQ(illegal.out.find("fen "), std::string::npos) << illegal.out;
    const run_result bad = run_tool("inspect", "'4k3/8/8/8/8/8/8/4K3 x - - 0 1'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "board_from_fen(): bad FEN (pos=20)\n");
}

TEST(BookToolTest, ListsTheRunAndDrawsFromIt) {
    const std::string folder = test_book_folder();
    // The keys of the start position and of the castling position, as inspect prints them.
    const uint64_t start = 0x463b96181691fc9cULL;
    const uint64_t castles = 0xfda239cc692a6053ULL;
    const std::string book =
        test_book_write(folder + "/book.bin", {{start, test_book_move("e2e4"), 5},
                                               {start, test_book_move("e2e5"), 0},
                                               {start, test_book_move("a7a8", 4), 0},
                                               {start, test_book_move("d2d4"), 0},
                                               {castles, test_book_move("e1h1"), 1},
                                               {castles + 1, test_book_move("e2e4"), 1}});
    const run_result r = run_tool(
        "book", "'" + book + "' 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "records 6\n"
                     "key 463b96181691fc9c\n"
                     "record e2e4 weight 5\n"
                     "record e2e5 weight 0 unmatched\n"
                     "record a7a8q weight 0 unmatched\n"
                     "record d2d4 weight 0\n"
                     "move e2e4\n");
    // The FEN as six fields; castling written as the king onto its rook.
    const run_result castle =
        run_tool("book", "'" + book + "' r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(castle.out, "records 6\nkey fda239cc692a6053\nrecord e1g1 weight 1\nmove e1g1\n");
    const run_result absent = run_tool("book", "'" + book + "' '4k3/8/8/8/8/8/8/4K3 w - - 0 1'");
    EXPECT_EQ(absent.status, 0);
    EXPECT_EQ(absent.out, "records 6\nkey 5e854d7a97eb14c6\nmove none\n");
    const run_result folder_book =
        run_tool("book", "'" + folder + "' '4k3/8/8/8/8/8/8/4K3 w - - 0 1'");
    EXPECT_EQ(folder_book.status, 2);
    EXPECT_EQ(folder_book.out, "book: no book in " + folder + "\n");
    test_book_folder_remove(folder);
}

} // namespace
