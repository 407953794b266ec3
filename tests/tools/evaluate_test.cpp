// The evaluate developer program, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct run_result {
    std::string output;
    int32_t status;
};

run_result run_evaluate(const std::string &arguments) {
    const std::string command = std::string(QUON_TOOLS_DIR) + "/evaluate " + arguments + " 2>&1";
    run_result result{"", -1};
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(EvaluateTool, PrintsTheEvaluationAndTheMaterialFacts) {
    const run_result start =
        run_evaluate("'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'");
    EXPECT_EQ(start.status, 0);
    EXPECT_EQ(start.output, "eval 20\nphase 0\nscales 16 16\nendgame-kind 0\nknown-draw 0\n");

    // Bare kings: phase 256, scales 2 and 2, kind 1, a known draw; the six FEN fields may come
    // as separate arguments.
    const run_result kings = run_evaluate("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(kings.status, 0);
    EXPECT_NE(kings.output.find("phase 256\nscales 2 2\nendgame-kind 1\nknown-draw 1\n"),
              std::string::npos)
        << kings.output;
}

TEST(EvaluateTool, OptionsActAsSetoptionDoes) {
    const std::string fen = "'7k/3R4/8/8/8/8/8/K7 w - - 0 1'";
    const run_result plain = run_evaluate(fen);
    const run_result none = run_evaluate("--option 'Piece Activity=0' " + fen);
    const run_result again = run_evaluate("--option 'piece activity=100' " + fen);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(plain.output, none.output);
    EXPECT_EQ(plain.output, again.output); // option names match without regard to case
}

TEST(EvaluateTool, BadFenGetsTheEngineFatalMessage) {
    const run_result bad =
        run_evaluate("'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("board_from_fen(): bad FEN (pos="), std::string::npos) << bad.output;
    const run_result illegal = run_evaluate("'8/8/8/8/8/8/8/8 w - - 0 1'");
    EXPECT_EQ(illegal.status, 1);
    EXPECT_EQ(illegal.output, "board_init_list(): illegal position\n");
}

} // namespace
