// The referee developer program against scripted fake engines: every way an engine can lose by
// a fault is caught as that fault, sound games end by the right rule, and the engines are
// spoken to as a GUI speaks to them.
#include "support/tool_run.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// A fake engine: it answers each "go" with the move of its script for the number of moves in
// the last "position" (both engines get the same script and each plays its own plies), and
// logs every line it reads. Usage: fake.py LOG [--moves "M1 M2 ..."] [--send-ponder]
// [--ponder-with MOVE] [--at PLY ACTION]..., where the action for a ply is one of
//   late:SECONDS    answer after sleeping (at "go", or at "ponderhit" when pondering)
//   illegal:TEXT    answer "bestmove TEXT"
//   silent          never answer
//   exit            end with status 3 instead of answering
//   exit-pondering  end with status 4 on the "go ponder" for that ply
//   early           answer a "go ponder" at once, without waiting for "ponderhit"
//   deaf            ignore "stop" while pondering
// --send-ponder adds the script's next move as "ponder"; --ponder-with predicts MOVE instead.
constexpr const char *fake_engine_script = R"py(import sys, time

log = open(sys.argv[1], "a", buffering=1)
moves, actions, ponder_with, send_ponder = [], {}, None, False
args = sys.argv[2:]
i = 0
while i < len(args):
    if args[i] == "--moves":
        moves = args[i + 1].split()
        i += 2
    elif args[i] == "--at":
        actions[int(args[i + 1])] = args[i + 2]
        i += 3
    elif args[i] == "--ponder-with":
        ponder_with, send_ponder = args[i + 1], True
        i += 2
    else:
        send_ponder = args[i] == "--send-ponder"
        i += 1

def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()

def bestmove(ply):
    text = "bestmove " + (moves[ply] if ply < len(moves) else "0000")
    if send_ponder and ply + 1 < len(moves):
        text += " ponder " + (ponder_with or moves[ply + 1])
    say(text)

def answer(ply):
    kind, _, arg = actions.get(ply, "").partition(":")
    if kind == "silent":
        return
    if kind == "exit":
        sys.exit(3)
    if kind == "late":
        time.sleep(float(arg))
    if kind == "illegal":
        say("bestmove " + arg)
        return
    say("info depth 1 score cp 0")
    bestmove(ply)

ply, pondering = 0, False
for line in sys.stdin:
    line = line.rstrip("\n")
    log.write(line + "\n")
    if line == "uci":
        say("id name Scripted")
        say("uciok")
    elif line == "isready":
        say("readyok")
    elif line == "quit":
        break
    elif line.startswith("position "):
        ply = len(line.split(" moves ", 1)[1].split()) if " moves " in line else 0
    elif line.startswith("go ponder"):
        pondering = True
        if actions.get(ply) == "exit-pondering":
            sys.exit(4)
        if actions.get(ply) == "early":
            pondering = False
            bestmove(ply)
    elif line.startswith("go"):
        answer(ply)
    elif line == "ponderhit":
        pondering = False
        answer(ply)
    elif line == "stop" and pondering:
        pondering = False
        if actions.get(ply) != "deaf":
            bestmove(ply)
)py";

constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Knights out and back: the start position comes round a third time after eight plies.
constexpr const char *KNIGHT_DANCE = "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6";
constexpr const char *NO_FAULTS =
    "faults: time losses 0, illegal moves 0, crashes 0, hangs 0, protocol faults 0";

std::vector<std::string> text_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool starts_with(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

class RefereeTest : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "python3 is not installed: the fake engines are Python scripts";
        }
        char pattern[] = "/tmp/referee_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::ofstream(dir + "/fake.py") << fake_engine_script;
    }

    void TearDown() override {
        if (!dir.empty()) {
            std::filesystem::remove_all(dir);
        }
    }

    // The command line of a fake that logs to LOG and plays the moves.
    std::string fake(const std::string &log, const std::string &moves, const std::string &extra) {
        return "python3 " + dir + "/fake.py " + dir + "/" + log + " --moves '" + moves + "' " +
               extra;
    }

    tool_run_result referee(const std::string &first, const std::string &second,
                            const std::string &arguments) {
        // The fakes append to their logs: each run starts with none.
        std::filesystem::remove(dir + "/first.log");
        std::filesystem::remove(dir + "/second.log");
        return tool_run("referee",
                        "--first \"" + first + "\" --second \"" + second + "\" " + arguments);
    }

    // One game of the scripted moves from the position, the fakes told the extra arguments.
    tool_run_result scripted_game(const std::string &fen, const std::string &moves,
                                  const std::string &first_extra, const std::string &second_extra,
                                  const std::string &arguments) {
        return referee(fake("first.log", moves, first_extra),
                       fake("second.log", moves, second_extra),
                       "--games 1 --fen '" + fen + "' " + arguments);
    }

    std::string log(const std::string &name) {
        std::ifstream in(dir + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct fault_case {
    const char *what;
    const char *first_extra; // fake arguments, or the whole command when it starts with "/"
    const char *second_extra;
    const char *arguments;
    const char *verdict; // the result, the reason and the plies played, as printed
    int32_t kind;        // which counter of the summary's faults line is 1
};

// The summary's faults line with one fault of the kind (in the order the line names them).
std::string faults_line_with_one(int32_t kind) {
    const char *names[] = {"time losses", "illegal moves", "crashes", "hangs", "protocol faults"};
    std::string line = "faults:";
    for (int32_t i = 0; i < 5; ++i) {
        line += std::string(i == 0 ? " " : ", ") + names[i] + (i == kind ? " 1" : " 0");
    }
    return line + "\n";
}

enum : int32_t { TIME = 0, ILLEGAL, CRASH, HANG, PROTOCOL };

TEST_F(RefereeTest, CatchesEachFaultAsItsOwnKind) {
    const fault_case cases[] = {
        {"late move", "", "--at 1 late:1.5", "--tc 0.5", "1-0 time loss by second (1.", TIME},
        {"impossible move text", "--at 2 illegal:e2e5", "", "--tc 10",
         "0-1 illegal move by first: \"bestmove e2e5\"; plies 2;", ILLEGAL},
        {"move of a man no longer there", "--at 2 illegal:g1f3", "", "--tc 10",
         "0-1 illegal move by first: \"bestmove g1f3\"; plies 2;", ILLEGAL},
        {"exit mid-game", "", "--at 3 exit", "--tc 10",
         "1-0 crash of second (exit status 3); plies 3;", CRASH},
        {"silence", "--at 0 silent", "", "--tc 0.2 --grace 0.5",
         "0-1 hang of first (no bestmove in time); plies 0;", HANG},
        {"late after ponderhit", "--send-ponder --at 2 late:1.5", "", "--tc 0.5 --ponder1",
         "0-1 time loss by first (1.", TIME},
        {"silence after ponderhit", "--send-ponder --at 2 silent", "",
         "--tc 0.5 --grace 0.5 --ponder1", "0-1 hang of first (no bestmove in time); plies 2;",
         HANG},
        {"deaf to stop", "--ponder-with b8c6 --at 2 deaf", "", "--tc 10 --grace 0.5 --ponder1",
         "0-1 hang of first (no bestmove after stop); plies 2;", HANG},
        {"bestmove while pondering", "--send-ponder --at 2 early", "--at 1 late:0.5",
         "--tc 10 --ponder1",
         "0-1 protocol fault by first: \"bestmove f3g1 ponder f6g8\" while "
         "pondering; plies 1;",
         PROTOCOL},
        {"exit while the other thinks", "--send-ponder --at 2 exit-pondering", "--at 1 late:0.5",
         "--tc 10 --ponder1", "0-1 crash of first (exit status 4); plies 1;", CRASH},
        {"no engine to start", "/nonexistent/engine", "", "--tc 10",
         "0-1 crash of first (exit status 127) before uciok; plies 0;", CRASH},
    };
    for (const fault_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = c.first_extra[0] == '/'
                                      ? std::string(c.first_extra)
                                      : fake("first.log", KNIGHT_DANCE, c.first_extra);
        const tool_run_result r =
            referee(first, fake("second.log", KNIGHT_DANCE, c.second_extra),
                    std::string("--games 1 --fen '") + START_FEN + "' " + c.arguments);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.verdict), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(faults_line_with_one(c.kind)), std::string::npos) << r.output;
    }
}

struct rule_case {
    const char *what;
    const char *fen;
    const char *moves;
    const char *arguments;
    const char *verdict;
};

TEST_F(RefereeTest, EndsSoundGamesByTheRightRule) {
    const rule_case cases[] = {
        {"fool's mate", START_FEN, "f2f3 e7e5 g2g4 d8h4", "", "0-1 mate; plies 4;"},
        // The engine's own test already draws at the first repeat (ply 4); a game needs three.
        {"threefold repetition", START_FEN, KNIGHT_DANCE, "",
         "1/2-1/2 threefold repetition; plies 8;"},
        {"stalemate in ten moves", START_FEN,
         "e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 "
         "f7g6 c8e6",
         "", "1/2-1/2 stalemate; plies 19;"},
        {"fifty moves", "4k3/8/8/8/8/8/8/R3K3 w - - 98 80", "e1e2 e8e7 e2e1", "",
         "1/2-1/2 fifty-move rule; plies 2;"},
        {"mate on the hundredth half-move stands", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", "a1a8",
         "", "1-0 mate; plies 1;"},
        {"king and knight against king", "4k3/8/8/8/8/8/3p4/4K2N w - - 0 1", "e1d2 e8e7", "",
         "1/2-1/2 insufficient material; plies 1;"},
        {"bare kings", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2 e8e7", "",
         "1/2-1/2 insufficient material; plies 1;"},
        {"bishops on one colour", "4k3/8/8/8/8/8/3p4/3bK2B w - - 0 1", "e1d2 e8e7", "",
         "1/2-1/2 insufficient material; plies 1;"},
        {"bishops on both colours", "4k3/8/8/8/8/8/3p4/3bK1B1 w - - 0 1", "e1d2 e8e7",
         "--max-moves 1", "1/2-1/2 move limit; plies 2;"},
        {"a knight each", "4k3/8/8/8/8/8/3p4/3nK2N w - - 0 1", "e1d2 e8e7", "--max-moves 1",
         "1/2-1/2 move limit; plies 2;"},
        {"move limit", START_FEN, KNIGHT_DANCE, "--max-moves 1", "1/2-1/2 move limit; plies 2;"},
        // A given opening is played before the engines move: each position command carries it.
        {"a given opening", START_FEN, "f2f3 e7e5 g2g4 d8h4", "--opening 'f2f3 e7e5 g2g4'",
         "given opening: 0-1 mate; plies 1;"},
    };
    for (const rule_case &c : cases) {
        SCOPED_TRACE(c.what);
        const tool_run_result r =
            scripted_game(c.fen, c.moves, "", "", std::string("--tc 60 ") + c.arguments);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.verdict), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(NO_FAULTS), std::string::npos) << r.output;
    }
}

TEST_F(RefereeTest, AlternatesColoursAndCountsBySide) {
    const tool_run_result r = referee(
        fake("first.log", "f2f3 e7e5 g2g4 d8h4", ""), fake("second.log", "f2f3 e7e5 g2g4 d8h4", ""),
        std::string("--games 2 --tc 60 --name1 alpha --name2 beta --fen '") + START_FEN + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("game 1: alpha (white) - beta (black), fen: 0-1 mate; plies 4;"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("game 2: beta (white) - alpha (black), fen: 0-1 mate; plies 4;"),
              std::string::npos)
        << r.output;
    EXPECT_NE(
        r.output.find("summary: 2 games\n  alpha: 1 won, 0 drawn, 1 lost\n"
                      "  beta: 1 won, 0 drawn, 1 lost\n  white won 0, black won 2, drawn 0\n"),
        std::string::npos)
        << r.output;
}

// Each opening twice, once with each engine as White, set up from the start position as a GUI
// does; options before the first "isready", a new game announced each time, "quit" at the end.
TEST_F(RefereeTest, SpeaksToTheEnginesAsAGuiDoes) {
    // With no script the fakes answer "bestmove 0000": every game ends at its first move.
    const tool_run_result r =
        referee(fake("first.log", "", ""), fake("second.log", "", ""),
                "--games 16 --tc 60+0.5 --threads1 2 --option1 Hash=16 --option2 'Contempt=3'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("illegal moves 16,"), std::string::npos) << r.output;

    const std::vector<std::string> first = text_lines(log("first.log"));
    const std::vector<std::string> expected_start = {
        "uci",
        "setoption name Number of Threads value 2",
        "setoption name Hash value 16",
        "isready",
        "ucinewgame",
        "isready",
        "position startpos moves e2e4 e7e5 g1f3 b8c6",
        "go wtime 60000 btime 60000 winc 500 binc 500",
    };
    ASSERT_GE(first.size(), expected_start.size());
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 8), expected_start);
    EXPECT_EQ(first.back(), "quit");
    const std::vector<std::string> second = text_lines(log("second.log"));
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[1], "setoption name Contempt value 3");

    // Each engine is White once in every opening, so each sees the eight openings in order.
    std::vector<std::string> openings[2];
    for (int32_t side = 0; side < 2; ++side) {
        for (const std::string &line : side == 0 ? first : second) {
            if (starts_with(line, "position ")) {
                openings[side].push_back(line);
            }
            EXPECT_NE(line, "stop");
        }
    }
    EXPECT_EQ(openings[0].size(), 8u);
    EXPECT_EQ(openings[0], openings[1]);
    for (size_t i = 0; i < openings[0].size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(openings[0][i], openings[0][j]);
        }
    }
}

// Pondering as a GUI does it: "go ponder" on the predicted reply with the clocks as they stand,
// "ponderhit" when the reply comes, "stop" and a new "go" when another one does.
TEST_F(RefereeTest, PondersOnThePredictedReply) {
    const tool_run_result hit =
        scripted_game(START_FEN, KNIGHT_DANCE, "--send-ponder", "", "--tc 60+0.5 --ponder1");
    EXPECT_EQ(hit.status, 0) << hit.output;
    EXPECT_NE(hit.output.find("1/2-1/2 threefold repetition; plies 8;"), std::string::npos)
        << hit.output;
    const std::vector<std::string> lines = text_lines(log("first.log"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "setoption name Ponder value true");
    const std::string after_first_move = std::string("position fen ") + START_FEN + " moves g1f3";
    int32_t ponders = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        if (!starts_with(lines[i], "go ponder ")) {
            continue;
        }
        ++ponders;
        // The predicted reply is on the board it ponders; it is played, so it is a hit.
        if (ponders == 1) {
            EXPECT_EQ(lines[i - 1], after_first_move + " g8f6");
        }
        EXPECT_EQ(lines[i + 1], ponders < 4 ? "ponderhit" : "stop") << i;
    }
    EXPECT_EQ(ponders, 4); // the last one is stopped when the game ends
    EXPECT_NE(hit.output.find("  ponder: 3 hits, 0 misses\n"), std::string::npos) << hit.output;
    EXPECT_EQ(log("second.log").find("Ponder"), std::string::npos);

    // The increment is on White's clock and the time used is off it.
    for (const std::string &line : lines) {
        if (starts_with(line, "go ponder ")) {
            const long wtime = std::strtol(line.c_str() + 16, nullptr, 10);
            EXPECT_LT(wtime, 60500) << line;
            EXPECT_GT(wtime, 50000) << line;
            break;
        }
    }

    const tool_run_result miss =
        scripted_game(START_FEN, KNIGHT_DANCE, "--ponder-with b8c6", "", "--tc 60 --ponder1");
    EXPECT_EQ(miss.status, 0) << miss.output;
    EXPECT_NE(miss.output.find("  ponder: 0 hits, 3 misses\n"), std::string::npos) << miss.output;
    const std::vector<std::string> missed = text_lines(log("first.log"));
    bool seen_miss = false;
    for (size_t i = 0; i + 4 < missed.size(); ++i) {
        if (missed[i] == after_first_move + " b8c6" && starts_with(missed[i + 1], "go ponder ")) {
            seen_miss = true;
            EXPECT_EQ(missed[i + 2], "stop");
            EXPECT_EQ(missed[i + 3], after_first_move + " g8f6");
            EXPECT_TRUE(starts_with(missed[i + 4], "go wtime ")) << missed[i + 4];
        }
        EXPECT_NE(missed[i], "ponderhit");
    }
    EXPECT_TRUE(seen_miss) << log("first.log");
}

TEST_F(RefereeTest, RefusesBadArguments) {
    const tool_run_result none = tool_run("referee", "--games 2");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.output.find("usage: referee"), std::string::npos) << none.output;
    const tool_run_result tc = tool_run("referee", "--first a --second b --tc 0+1");
    EXPECT_EQ(tc.status, 2);
    EXPECT_NE(tc.output.find("bad number: 0"), std::string::npos) << tc.output;
    const tool_run_result opening =
        tool_run("referee", "--first a --second b --opening 'e2e4 e2e4'");
    EXPECT_EQ(opening.status, 2);
    EXPECT_NE(opening.output.find("is not legal: e2e4 e2e4"), std::string::npos) << opening.output;
}

} // namespace
