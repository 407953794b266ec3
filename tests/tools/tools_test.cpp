// The developer programs perft and inspect, run as a developer runs them.
#include <gtest/gtest.h>

#include <string>

#include "support/tool_run.h"

namespace {

TEST(PerftToolTest, DividesByRootMoveInGenerationOrder) {
    const tool_run_result r = tool_run("perft", "2");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.substr(0, 40), "b1a3 20\nb1c3 20\ng1f3 20\ng1h3 20\na2a3 20\n");
    EXPECT_NE(r.output.find("\nh2h4 20\nnodes 400 time "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" nps "), std::string::npos);
}

TEST(PerftToolTest, TakesTheFenAsOneArgumentOrAsFields) {
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    const tool_run_result one = tool_run("perft", "3 '" + fen + "'");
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
    const std::string expected_start =
        "fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1\n"
        "key 22a48b5a8e47ff78\n";
    EXPECT_EQ(r.output.substr(0, expected_start.size()), expected_start) << r.output;
    EXPECT_NE(r.output.find("\nchecker"), std::string::npos);
    EXPECT_NE(r.output.find("\ncheckers 0\nlegal "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" e5f6"), std::string::npos) << r.output;
}

TEST(InspectToolTest, CountsCheckersAndListsEvasions) {
    const tool_run_result r = tool_run("inspect", "'4r2k/8/8/8/8/R2n4/8/4K3 w - - 0 1'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\ncheckers 2\nlegal e1d1 e1f1 e1d2\n"), std::string::npos) << r.output;
    const tool_run_result mate = tool_run("inspect", "'R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1'");
    EXPECT_NE(mate.output.find("\ncheckers 1\nlegal\n"), std::string::npos) << mate.output;
}

TEST(InspectToolTest, IllegalMoveAndBadFen) {
    const tool_run_result illegal = tool_run("inspect", "'4k3/8/8/8/8/8/8/4K3 w - - 0 1' e1e2 e2e4");
    EXPECT_EQ(illegal.status, 2);
    EXPECT_NE(illegal.output.find("e2e4"), std::string::npos) << illegal.output;
    EXPECT_EQ(illegal.output.find("fen "), std::string::npos) << illegal.output;
    const tool_run_result bad = tool_run("inspect", "'4k3/8/8/8/8/8/8/4K3 x - - 0 1'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "board_from_fen(): bad FEN (pos=20)\n");
}

} // namespace
