// The evaluate developer program, run as a user runs it.
#include "support/tool_run.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

tool_run_result run_evaluate(const std::string &arguments) {
    return tool_run("evaluate", arguments);
}

TEST(EvaluateTool, PrintsTheEvaluationAndTheMaterialFacts) {
    const tool_run_result start =
        run_evaluate("'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'");
    EXPECT_EQ(start.status, 0);
    // The whole output is compared, so an added, missing or reordered line fails too. The
    // bare-kings check below searches for the last four lines only and leaves the eval value open.
    EXPECT_EQ(start.output, "eval 20\nphase 0\nscales 16 16\nendgame-kind 0\nknown-draw 0\n");

    // Bare kings: phase 256, scales 2 and 2, kind 1, a known draw; the six FEN fields may come
    // as separate arguments.
    const tool_run_result kings = run_evaluate("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(kings.status, 0);
    EXPECT_NE(kings.output.find("phase 256\nscales 2 2\nendgame-kind 1\nknown-draw 1\n"),
              std::string::npos)
        << kings.output;
}

TEST(EvaluateTool, OptionsActAsSetoptionDoes) {
    // The value 0 must change the output for this lone rook, which shows that the option reaches
    // the evaluation; 100 must give the same output as no option at all.
    const std::string fen = "'7k/3R4/8/8/8/8/8/K7 w - - 0 1'";
    const tool_run_result plain = run_evaluate(fen);
    const tool_run_result none = run_evaluate("--option 'Piece Activity=0' " + fen);
    const tool_run_result again = run_evaluate("--option 'piece activity=100' " + fen);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(plain.output, none.output);
    EXPECT_EQ(plain.output, again.output); // option names match without regard to case
}

TEST(EvaluateTool, BadFenGetsTheEngineFatalMessage) {
    // The last rank describes only seven squares, so the text itself is malformed. The search
    // stops at "pos=" and does not pin the position reported.
    const tool_run_result bad =
        run_evaluate("'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("board_from_fen(): bad FEN (pos="), std::string::npos) << bad.output;
    // Well-formed text, eight empty ranks, but a board without kings: it gets past the FEN reader
    // and is refused with a different message, compared in full.
    const tool_run_result illegal = run_evaluate("'8/8/8/8/8/8/8/8 w - - 0 1'");
    EXPECT_EQ(illegal.status, 1);
    EXPECT_EQ(illegal.output, "board_init_list(): illegal position\n");
}

} // namespace

namespace {

// Option texts far outside the announced limits are clamped where they are read: the
// evaluation stays within its bounds (and, in the sanitizer build, without any overflow).
TEST(EvaluateTool, ExtremeOptionTextsStayWithinBounds) {
    const char *names[] = {"Material",
                           "Piece Activity",
                           "Piece Square Activity",
                           "King Safety",
                           "Pawn Structure",
                           "Passed Pawns",
                           "Quon Lazy Eval Margin",
                           "Quon Lazy Eval Mobility Margin",
                           "Quon Exchange Bonus",
                           "Quon King Pawn Endgame Bonus",
                           "Quon Rook Pawn Endgame Penalty"};
    // The first two do not fit in 64 bits; the third is the largest 32-bit signed value.
    const char *values[] = {"99999999999999999999", "-99999999999999999999", "2147483647"};
    // The first position gives White nine queens beside all the original pieces, against three
    // knights, to push the score far out; the second is a balanced middlegame.
    const char *fens[] = {"'QQQQQQQQ/Q7/8/8/n7/nn5R/8/k1BBKNNR b - - 0 1'",
                          "'r2q1rk1/1b2bppp/p3pn2/1p6/3P4/P1NB1N2/1P3PPP/R2Q1RK1 w - - 0 1'"};
    for (const char *value : values) {
        // Every option gets the same extreme value in one command line, so their effects add up;
        // three values on two positions make six runs.
        std::string options;
        for (const char *name : names)
            options += std::string("--option '") + name + "=" + value + "' ";
        for (const char *fen : fens) {
            const tool_run_result r = run_evaluate(options + fen);
            ASSERT_EQ(r.status, 0) << r.output;
            // An assertion rather than an expectation, because the number is read from the sixth
            // character on, which makes sense only after "eval ".
            ASSERT_EQ(r.output.compare(0, 5, "eval "), 0) << r.output;
            const long score = std::strtol(r.output.c_str() + 5, nullptr, 10);
            // The bound is the same for both signs, as the score may favour either side.
            EXPECT_LE(score, 29744) << value << " " << fen;
            EXPECT_GE(score, -29744) << value << " " << fen;
        }
    }
}

} // namespace
