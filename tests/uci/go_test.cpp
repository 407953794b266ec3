// "go": the arguments, the time allocation as a pure function, and whole searches driven
// through real pipes with every move checked against the engine's own legal-move list.
#include "uci/go.h"

#include "board/evasion.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "support/board_setup.h"
#include "support/position_setup.h"
#include "support/search_session.h"
#include "support/uci_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

go_arguments parse(const std::string &text) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    go_arguments arguments;
    parse_go(line.data(), &arguments);
    return arguments;
}

struct limits_case {
    const char *go;
    int32_t side;
    go_options options;
    bool has_depth;
    int32_t max_depth;
    bool has_time;
    double soft;
    double hard;
};

constexpr go_options defaults = {0, 0, false};
constexpr go_options pondering = {0, 0, true};
constexpr go_options search_time_3 = {0, 3, false};
constexpr go_options search_depth_7 = {7, 0, false};

const limits_case limits_cases[] = {
    {"go wtime 60000", 0, defaults, false, 0, true, 56.0 / 30.0, 28.0},
    {"go wtime 10000 winc 1000 movestogo 5", 0, defaults, false, 0, true, 2.5, 6.25},
    {"go wtime 10000 winc 1000 movestogo 5", 0, pondering, false, 0, true, 3.125, 6.25},
    {"go wtime 10000 movestogo 1", 0, defaults, false, 0, true, 8.5, 8.5},
    {"go wtime 0", 0, defaults, false, 0, true, 0.0, 0.0},
    {"go wtime 1000", 0, defaults, false, 0, true, 0.0, 0.0},
    // A clock already run out still limits the search: move at once.
    {"go wtime -5000 btime 60000", 0, defaults, false, 0, true, 0.0, 0.0},
    {"go movetime 2000", 0, defaults, false, 0, true, 10.0, 2.0},
    // A time limit of 0, not none: the search ends after depth 1.
    {"go movetime 0", 0, defaults, false, 0, true, 0.0, 0.0},
    {"go movetime 2000", 0, search_time_3, false, 0, true, 15.0, 3.0},
    {"go wtime 60000", 0, search_time_3, false, 0, true, 15.0, 3.0},
    {"go btime 60000 binc 1000", 0, defaults, false, 0, false, 0.0, 0.0},
    {"go btime 60000", 1, defaults, false, 0, true, 56.0 / 30.0, 28.0},
    // Black to move takes its own increment; White's would give 2.5 and 6.25.
    {"go wtime 10000 btime 10000 winc 1000 binc 2000 movestogo 5", 1, defaults, false, 0, true, 3.3,
     8.25},
    // Half of a large total (29 increments of 5 s) is cut to the clock's safe share, 8.5 s.
    {"go wtime 10000 winc 5000 movestogo 30", 0, defaults, false, 0, true, 153.5 / 30.0, 8.5},
    // Half the total, 9.325 s, lies between the clock's safe share and the whole clock: the
    // hard limit is still cut to the safe share, never to what the clock holds.
    {"go wtime 10000 winc 350", 0, defaults, false, 0, true, 18.65 / 30.0, 8.5},
    {"go wtime 60000 movestogo 0", 0, defaults, false, 0, true, 56.0 / 30.0, 28.0},
    {"go wtime 60000 movestogo 31", 0, defaults, false, 0, true, 56.0 / 30.0, 28.0},
    {"go mate 3", 0, defaults, true, 5, false, 0.0, 0.0},
    {"go depth 0", 0, defaults, true, 0, false, 0.0, 0.0},
    {"go depth 4 mate 3", 0, search_depth_7, true, 7, false, 0.0, 0.0},
    {"go mate 1200000000", 0, defaults, true, INT32_MAX, false, 0.0, 0.0},
    {"go depth 99999999999999999999", 0, defaults, true, INT32_MAX, false, 0.0, 0.0},
    {"go     ", 0, defaults, false, 0, false, 0.0, 0.0},
    {"go foo bar searchmoves e2e4", 0, defaults, false, 0, false, 0.0, 0.0},
    {"go depth 3 depth 5", 0, defaults, true, 5, false, 0.0, 0.0},
};

TEST(GoLimits, AllocationTable) {
    for (const limits_case &c : limits_cases) {
        SCOPED_TRACE(c.go);
        const go_arguments arguments = parse(c.go);
        const search_limits limits = go_compute_limits(&arguments, c.side, &c.options);
        EXPECT_EQ(limits.has_depth_limit, c.has_depth);
        if (c.has_depth) {
            EXPECT_EQ(limits.max_depth, c.max_depth);
        }
        EXPECT_EQ(limits.has_time_limit, c.has_time);
        if (c.has_time) {
            EXPECT_NEAR(limits.soft_seconds, c.soft, 1e-9);
            EXPECT_NEAR(limits.hard_seconds, c.hard, 1e-9);
        }
    }
}

TEST(GoParse, KeywordsAreExactAndLaterValuesWin) {
    go_arguments a = parse("go infinite ponder Depth 9 wtime 1500 winc 20 binc 30 nodes 5");
    EXPECT_TRUE(a.infinite);
    EXPECT_TRUE(a.ponder);
    EXPECT_EQ(a.depth, -1); // "Depth" is no keyword
    EXPECT_DOUBLE_EQ(a.clock[0], 1.5);
    EXPECT_DOUBLE_EQ(a.increment[0], 0.02);
    EXPECT_DOUBLE_EQ(a.increment[1], 0.03);
    EXPECT_FALSE(a.clock_given[1]);
    a = parse("go depth abc");
    EXPECT_EQ(a.depth, 0);
}

TEST(GoParseDeathTest, KeywordWithoutItsArgumentIsFatal) {
    for (const char *line : {"go depth", "go wtime 100 btime", "go nodes", "go movetime  "}) {
        EXPECT_EXIT(parse(line), testing::ExitedWithCode(1), "^parse_go\\(\\): missing argument\n$")
            << line;
    }
}

// ---- Whole searches through pipes.

// The lines of a search that must end by itself within total_ms: an endless one writes a line
// every second, so a time-out per line would never come.
// A regex for a search depth of at least `depth`. Workers run ahead of thread 0 and search past
// the depth limit, so with them a place may show a deeper line than the one asked for.
std::string depth_from(int depth) {
    std::ostringstream pattern;
    pattern << "(?:" << depth;
    for (int d = depth + 1; d <= 63; d++) {
        pattern << "|" << d;
    }
    pattern << ")";
    return pattern.str();
}

std::vector<std::string> search_lines_within(uci_session *session, int total_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 ||
            !uci_session_read_line(session, &line, static_cast<int>(left.count()))) {
            break;
        }
        lines.push_back(line);
        if (line.rfind("bestmove", 0) == 0) {
            break;
        }
    }
    return lines;
}

struct search_case {
    const char *fen;
    const char *go;
    const char *must_match;     // some line matches this
    const char *bestmove;       // the whole bestmove line, or a pattern
    const char *must_not_match; // no line matches this (none when null)
};

const search_case search_cases[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 4",
     "info multipv 1 depth \\d+ seldepth \\d+ score mate 1 time \\d+ nodes \\d+ pv a1a8",
     "bestmove a1a8", nullptr},
    // King and rook against the bare king: mate in 5, and h1h7 is the only move that mates so
    // soon. Depth 9 finds it exactly only while the bare king never tries a null move and the
    // quiescence search never stands pat in check.
    {"1k6/8/8/4K3/8/8/8/7R w - - 0 1", "go depth 9",
     "info multipv 1 depth \\d+ seldepth \\d+ score mate 5 time \\d+ nodes \\d+ pv h1h7 .*",
     "bestmove h1h7( ponder .*)?", ".* score mate (?!5 ).*"},
    {"7k/8/5Q1K/8/8/8/8/8 b - - 0 1", "go depth 3", ".* score mate -1 .*",
     "bestmove h8g8( ponder .*)?", nullptr},
    {"k7/8/8/8/8/8/1q6/K7 w - - 0 1", "go depth 10", "info depth 4 seldepth .*",
     "bestmove a1b2( ponder .*)?", nullptr},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 5",
     "info time \\d+ nodes \\d+ nps \\d+ cpuload \\d+", "bestmove 0000", nullptr},
    {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go depth 5", "info hashfull \\d+", "bestmove 0000",
     nullptr},
    // Repetition and fifty-move draws score 0.
    {"7k/8/8/8/8/8/8/R6K w - - 100 80", "go depth 3", ".* score cp 0 .*", "bestmove .*", nullptr},
    // A move time of 0 is a time limit: one search of depth 1, not an endless one.
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go movetime 0",
     "info depth 1 seldepth .*", "bestmove .*", "info depth 2.*"},
};

TEST(GoSession, SearchCases) {
    uci_session session;
    start_session(&session);
    for (const search_case &c : search_cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.go);
        ASSERT_TRUE(uci_session_send(&session, std::string("position fen ") + c.fen));
        ASSERT_TRUE(uci_session_send(&session, c.go));
        const std::vector<std::string> lines = search_lines_within(&session, 60000);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(any_line_matches(lines, c.must_match));
        if (c.must_not_match != nullptr) {
            EXPECT_FALSE(any_line_matches(lines, c.must_not_match));
        }
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(c.bestmove))) << lines.back();
        if (lines.back() != "bestmove 0000") {
            expect_search_legal(c.fen, lines);
        }
    }
}

// Every first-slot line from a depth on reports one score, and the search reaches the last
// depth: a draw seen above the horizon must hold at every depth, not only once the mate lies
// beyond it.
struct score_case {
    const char *fen;
    const char *go;
    int32_t from_depth;
    int32_t last_depth;
    const char *score;    // as written after "score"
    const char *bestmove; // the whole bestmove line, or a pattern
};

const score_case score_cases[] = {
    // Kf6, Kh6 forced, Rh4 mates in 2 by quiet moves. From halfmove clock 98 the mate would
    // land after the hundredth half-move, so every line from depth 2 on is a draw; from clock 0
    // the same position shows the mate.
    {"8/6K1/8/7k/1R6/8/8/8 w - - 98 60", "go depth 6", 2, 6, "cp 0", "bestmove .*"},
    {"8/6K1/8/7k/1R6/8/8/8 w - - 0 60", "go depth 6", 2, 6, "mate 2", "bestmove g7f6( ponder .*)?"},
    // A mate given by the hundredth half-move stands.
    {"7k/8/7K/8/8/8/2R5/8 w - - 98 60", "go depth 4", 2, 4, "mate 1", "bestmove c2c8"},
    {"7k/8/7K/8/8/8/2R5/8 w - - 99 60", "go depth 4", 2, 4, "mate 1", "bestmove c2c8"},
};

TEST(GoSession, ScoresHoldFromADepthOn) {
    uci_session session;
    start_session(&session);
    const std::regex scored("info multipv 1 depth (\\d+) seldepth \\d+ score (\\S+ -?\\d+) .*");
    for (const score_case &c : score_cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.go);
        // Table keys leave out the halfmove clock: each case starts from an empty table.
        ASSERT_TRUE(uci_session_send(&session, "ucinewgame"));
        const std::vector<std::string> lines = search_position(&session, c.fen, c.go);
        ASSERT_FALSE(lines.empty());
        int32_t deepest = 0;
        for (const std::string &line : lines) {
            std::smatch match;
            if (std::regex_match(line, match, scored)) {
                const int32_t depth = std::stoi(match[1]);
                deepest = std::max(deepest, depth);
                if (depth >= c.from_depth) {
                    EXPECT_EQ(match[2].str(), c.score) << line;
                }
            }
        }
        EXPECT_GE(deepest, c.last_depth);
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(c.bestmove))) << lines.back();
        expect_search_legal(c.fen, lines);
    }
}

// The "time" of every "info" line of a search, in order.
std::vector<int64_t> info_times(const std::vector<std::string> &lines) {
    const std::regex timed("info( .*)? time (\\d+)( .*)?");
    std::vector<int64_t> times;
    for (const std::string &line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, timed)) {
            times.push_back(std::stoll(match[2]));
        }
    }
    return times;
}

TEST(GoSession, InfoTimesAreMillisecondsThatNeverDecrease) {
    uci_session session;
    start_session(&session);
    // A worker's lines carry its own clock, started a little after thread 0's.
    ASSERT_TRUE(uci_session_send(&session, "setoption name Number of Threads value 1"));
    const char *fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
    // Twice: the second search's clock starts again from 0.
    for (int search = 0; search < 2; search++) {
        SCOPED_TRACE(search);
        const std::vector<std::string> lines = search_position(&session, fen, "go movetime 300");
        expect_search_legal(fen, lines);
        ASSERT_GE(lines.size(), 3u);
        const std::string &closing = lines[lines.size() - 3];
        ASSERT_TRUE(std::regex_match(closing, std::regex("info time \\d+ nodes .*"))) << closing;
        const std::vector<int64_t> times = info_times(lines);
        ASSERT_GE(times.size(), 3u);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        // Depth 1 takes far less than the move time; the hard limit ends the search at 300 ms
        // at the earliest, and the band above is generous.
        EXPECT_LT(times.front(), 300);
        EXPECT_GE(times.back(), 300);
        EXPECT_LE(times.back(), 2300);
        EXPECT_EQ(times.back(), *std::max_element(times.begin(), times.end()));
    }
}

// A time limit reached inside an iteration ends the search there: the last "info depth" line
// opens an iteration that never closes. Without the hard limit only the soft rules would end
// it, at an iteration's end from 0.6 x 3.5 s on, or inside one from 3.5 s on. The position has
// no obvious move, whose rule could end the search at the first iteration end after 0.7 s.
TEST(GoSession, MoveTimeReachedInsideAnIterationEndsItThere) {
    uci_session session;
    start_session(&session);
    const char *fen = "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11";
    ASSERT_TRUE(uci_session_send(&session, std::string("position fen ") + fen));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(uci_session_send(&session, "go movetime 700"));
    const std::vector<std::string> lines = search_lines(&session);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    expect_search_legal(fen, lines);
    // Well before 3.5 s, with room for a slow or loaded machine.
    EXPECT_LT(waited.count(), 3000);
    std::string last_depth;
    for (const std::string &line : lines) {
        if (line.rfind("info depth ", 0) == 0) {
            last_depth = line;
        }
    }
    EXPECT_TRUE(std::regex_match(last_depth, std::regex("info depth \\d+"))) << last_depth;
}

TEST(GoSession, OneLegalMoveStopsAtDepthFour) {
    uci_session session;
    start_session(&session);
    const std::vector<std::string> lines =
        search_position(&session, "k7/8/8/8/8/8/1q6/K7 w - - 0 1", "go depth 10");
    EXPECT_TRUE(any_line_matches(lines, "info depth 4"));
    EXPECT_FALSE(any_line_matches(lines, "info depth 5.*"));
}

TEST(GoSession, DepthThreeWritesDepthsOneToThreeThenTheSummary) {
    uci_session session;
    start_session(&session);
    const std::vector<std::string> lines = search_position(
        &session, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go depth 3");
    ASSERT_GE(lines.size(), 4u);
    for (const char *depth : {"1", "2", "3"}) {
        EXPECT_TRUE(any_line_matches(lines, std::string("info depth ") + depth)) << depth;
    }
    EXPECT_FALSE(any_line_matches(lines, "info depth 4.*"));
    const size_t n = lines.size();
    EXPECT_TRUE(std::regex_match(lines[n - 3],
                                 std::regex("info time \\d+ nodes \\d+ nps \\d+ cpuload \\d+")))
        << lines[n - 3];
    EXPECT_TRUE(std::regex_match(lines[n - 2], std::regex("info hashfull \\d+"))) << lines[n - 2];
    expect_search_legal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", lines);
    // Exactly one bestmove: the next reply is to the next command.
    EXPECT_TRUE(uci_session_send(&session, "isready"));
    EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
}

TEST(GoSession, MateAfterAMultiPvSearchAnswersTheNullMove) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 3"));
    std::vector<std::string> lines = search_position(
        &session, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go depth 4");
    expect_search_legal("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", lines);
    // Three ranked lines per depth.
    for (const char *place : {"1", "2", "3"}) {
        EXPECT_TRUE(any_line_matches(lines, std::string("info multipv ") + place + " depth " +
                                                depth_from(4) + " .*"));
    }
    lines = search_position(
        &session, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "go depth 4");
    EXPECT_EQ(lines.back(), "bestmove 0000");
}

TEST(GoSession, DeepMultiPvSearchLeavesNoStaleLineBehind) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 10"));
    // Few moves and a quick mate: every slot's search reaches depth 63.
    ASSERT_TRUE(uci_session_send(&session, "position fen 7k/8/5K2/8/8/8/8/6Q1 w - - 0 1"));
    ASSERT_TRUE(uci_session_send(&session, "go infinite"));
    std::string line;
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "info depth 63 seldepth", &line, 60000));
    ASSERT_TRUE(uci_session_send(&session, "stop"));
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "bestmove", &line));
    expect_search_legal("7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", {line});
    // Stalemate: no slot of the last search may be answered.
    const std::vector<std::string> lines =
        search_position(&session, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3");
    EXPECT_EQ(lines.back(), "bestmove 0000");
}

TEST(GoSession, RandomGamePositionsGiveLegalLines) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 2"));
    std::mt19937 random(20261226);
    for (int game = 0; game < 12; game++) {
        board b;
        test_board_from_fen(&b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        const int plies = 4 + static_cast<int>(random() % 60);
        for (int ply = 0; ply < plies; ply++) {
            move_list list;
            movegen_legal_moves(&list, &b);
            if (list.count == 0) {
                break;
            }
            undo_record undo;
            makemove_apply(&b, list.moves[random() % list.count], &undo);
        }
        char fen[FEN_TEXT_SIZE];
        ASSERT_TRUE(board_write_fen(&b, fen, sizeof fen));
        SCOPED_TRACE(fen);
        const std::vector<std::string> lines = search_position(&session, fen, "go depth 6");
        if (lines.back() != "bestmove 0000") {
            expect_search_legal(fen, lines);
        }
    }
}

TEST(GoSession, MultiPvAboveTheMoveCountPrintsOneLinePerMove) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 10"));
    // Fewer legal moves than slots.
    const char *fen = "7k/8/8/8/8/8/p7/K7 w - - 0 1";
    board b;
    test_board_from_fen(&b, fen);
    move_list list;
    movegen_legal_moves(&list, &b);
    const std::vector<std::string> lines = search_position(&session, fen, "go depth 3");
    EXPECT_TRUE(any_line_matches(lines, "info multipv " + std::to_string(list.count) + " depth " +
                                            depth_from(3) + " .*"));
    EXPECT_FALSE(any_line_matches(lines, "info multipv " + std::to_string(list.count + 1) + " .*"));
    expect_search_legal(fen, lines);
}

TEST(GoSession, InfiniteServesIsreadyDropsOtherCommandsAndWaitsForStop) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "position startpos"));
    ASSERT_TRUE(uci_session_send(&session, "go infinite"));
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    std::string line;
    ASSERT_TRUE(uci_session_read_until(&session, "readyok", nullptr));
    // Dropped while the search runs: a position, an option and another go.
    ASSERT_TRUE(uci_session_send(&session, "position fen 7k/8/8/8/8/8/8/K7 w - - 0 1"));
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 3"));
    ASSERT_TRUE(uci_session_send(&session, "go depth 1"));
    ASSERT_TRUE(uci_session_send(&session, "stop\nisready"));
    std::vector<std::string> lines;
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "bestmove", &line));
    expect_search_legal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {line});
    ASSERT_TRUE(uci_session_read_line(&session, &line));
    EXPECT_EQ(line, "readyok");
    // A second stop has nothing to stop.
    ASSERT_TRUE(uci_session_send(&session, "stop"));
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    ASSERT_TRUE(uci_session_read_line(&session, &line));
    EXPECT_EQ(line, "readyok");
    // The position sent during the search was dropped: the start position is still current.
    lines = search_lines(&session, 1);
    ASSERT_TRUE(uci_session_send(&session, "go depth 1"));
    lines = search_lines(&session);
    expect_search_legal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", lines);
    EXPECT_FALSE(any_line_matches(lines, "info multipv 2 .*"));
}

TEST(GoSession, InfiniteSearchThatEndsByItselfHoldsItsResult) {
    uci_session session;
    start_session(&session);
    // One legal move and a found mate make depth 63 come quickly.
    ASSERT_TRUE(uci_session_send(&session, "position fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1"));
    ASSERT_TRUE(uci_session_send(&session, "go infinite"));
    std::string line;
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "info depth 63 seldepth", &line, 60000));
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    ASSERT_TRUE(uci_session_read_line(&session, &line));
    EXPECT_EQ(line, "readyok"); // nothing of the result yet
    ASSERT_TRUE(uci_session_send(&session, "ponderhit"));
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "bestmove a1b2", &line));
}

TEST(GoSession, PonderhitEndsThePonderSearchByTheClock) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "position startpos moves e2e4"));
    ASSERT_TRUE(uci_session_send(&session, "go ponder wtime 2000 btime 2000"));
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    ASSERT_TRUE(uci_session_read_until(&session, "readyok", nullptr));
    ASSERT_TRUE(uci_session_send(&session, "ponderhit"));
    std::string line;
    // By the clock: well within the two seconds left.
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "bestmove", &line, 5000));
    expect_search_legal("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {line});
}

TEST(GoSession, LineArrivingInPiecesDoesNotHoldTheClock) {
    uci_session session;
    start_session(&session);
    // The deferred set-up first, so that the search alone runs on the clock.
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    ASSERT_TRUE(uci_session_read_until(&session, "readyok", nullptr));
    ASSERT_TRUE(uci_session_send(&session, "position startpos moves e2e4"));
    ASSERT_TRUE(uci_session_send(&session, "go movetime 500"));
    // Once the search runs, so that the search's poll meets the piece, not the command loop.
    std::string line;
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "info ", &line));
    ASSERT_TRUE(uci_session_send_raw(&session, "isre"));
    const auto paused = std::chrono::steady_clock::now();
    // A slow writer: the rest of the line comes two seconds later, long after the move is due.
    constexpr int PAUSE_MS = 2000;
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "bestmove", &line, PAUSE_MS))
        << "no bestmove while the line was unfinished";
    expect_search_legal("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {line});
    std::this_thread::sleep_until(paused + std::chrono::milliseconds(PAUSE_MS));
    ASSERT_TRUE(uci_session_send_raw(&session, "ady\n"));
    EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
}

TEST(GoSession, QuitOrEndOfInputDuringASearchExitsAtOnce) {
    for (const bool by_quit : {true, false}) {
        uci_session session;
        start_session(&session);
        ASSERT_TRUE(uci_session_send(&session, "position startpos"));
        ASSERT_TRUE(uci_session_send(&session, "go infinite"));
        std::string line;
        ASSERT_TRUE(uci_session_read_until_prefix(&session, "info depth 2", &line));
        if (by_quit) {
            ASSERT_TRUE(uci_session_send(&session, "quit"));
        } else {
            uci_session_close_input(&session);
        }
        ASSERT_TRUE(uci_session_wait_exit(&session, 5000));
        EXPECT_EQ(session.exit_code, 0);
    }
}

TEST(GoSession, RandomGoLinesAlwaysEndInOneLegalBestmoveAfterStop) {
    uci_session session;
    start_session(&session);
    const char *fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    ASSERT_TRUE(uci_session_send(&session, std::string("position fen ") + fen));
    const char *tokens[] = {"wtime",
                            "btime",
                            "winc",
                            "binc",
                            "movestogo",
                            "movetime",
                            "depth",
                            "mate",
                            "nodes",
                            "infinite",
                            "ponder",
                            "searchmoves",
                            "e2e4",
                            "Depth",
                            "0",
                            "1",
                            "-1",
                            "7",
                            "250",
                            "-99999999999999999999",
                            "99999999999999999999",
                            "3000",
                            "x"};
    std::mt19937 random(7);
    for (int round = 0; round < 40; round++) {
        std::string line = "go";
        const int count = static_cast<int>(random() % 8);
        for (int i = 0; i < count; i++) {
            line += " ";
            line += tokens[random() % (sizeof tokens / sizeof tokens[0])];
        }
        line += " 5"; // never a keyword left without its argument
        SCOPED_TRACE(line);
        ASSERT_TRUE(uci_session_send(&session, line));
        // Whatever the line asked, "stop" ends it or releases a held result; once.
        ASSERT_TRUE(uci_session_send(&session, "stop"));
        const std::vector<std::string> lines = search_lines(&session, 20000);
        ASSERT_FALSE(lines.empty());
        expect_search_legal(fen, lines);
        ASSERT_TRUE(uci_session_send(&session, "isready"));
        std::string reply;
        ASSERT_TRUE(uci_session_read_until(&session, "readyok", nullptr));
    }
}

TEST(GoSession, GoDepthWithoutItsArgumentIsFatal) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "go depth"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 1);
    EXPECT_EQ(uci_session_errors(&session), "parse_go(): missing argument\n");
}

TEST(GoSession, HugeAndNegativeNumbersStillGiveALegalMove) {
    uci_session session;
    start_session(&session);
    const char *options[] = {"MultiPV value 999999999999",
                             "MultiPV value -3",
                             "Hash value -1",
                             "NullMove Reduction value 99",
                             "Verification Reduction value -9",
                             "History Threshold value 100000",
                             "Quiescence Check Plies value 50",
                             "Futility Margin value -100000",
                             "Delta Margin value 99999999"};
    for (const char *option : options) {
        ASSERT_TRUE(uci_session_send(&session, std::string("setoption name ") + option));
    }
    const char *gos[] = {"go depth 4 mate 1200000000", "go wtime -100 btime -100",
                         "go movestogo -5 wtime 300 winc -99999999999999",
                         "go depth -7 movetime 50", "go wtime 99999999999999999999 depth 3"};
    for (const char *go : gos) {
        SCOPED_TRACE(go);
        const std::vector<std::string> lines = search_position(
            &session, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", go);
        expect_search_legal("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                            lines);
    }
}

TEST(GoThreads, ManyShortSearchesWithChangingThreadCounts) {
    uci_session session;
    start_session(&session);
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "2r3k1/5pp1/7p/8/8/1Q5P/5PP1/6K1 w - - 0 1",
    };
    // A few hundred short searches: a lost gate post or a missed flag shows as a hang, which the
    // session's time-out reports.
    for (int round = 0; round < 300; round++) {
        if (round % 100 == 0) {
            const int threads = 1 + (round / 100) * 3 % 8; // 1, 4, 7
            ASSERT_TRUE(uci_session_send(&session, "setoption name Number of Threads value " +
                                                       std::to_string(threads)));
        }
        const char *fen = fens[round % 4];
        SCOPED_TRACE(std::to_string(round) + " " + fen);
        const std::vector<std::string> lines = search_position(&session, fen, "go depth 5");
        ASSERT_FALSE(lines.empty());
        expect_search_legal(fen, lines);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(GoThreads, MultiPvWithWorkersFillsEveryPlaceAtEveryDepth) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "setoption name Number of Threads value 4"));
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 3"));
    const char *fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const std::vector<std::string> lines = search_position(&session, fen, "go depth 7");
    expect_search_legal(fen, lines);
    EXPECT_FALSE(any_line_matches(lines, "info multipv \\d+ depth 0 .*"));
    // Workers run ahead on the first slot, so a deeper line of theirs may be ranked into any
    // place: each place must reach the last depth at least.
    for (const char *place : {"1", "2", "3"}) {
        EXPECT_TRUE(any_line_matches(lines, std::string("info multipv ") + place +
                                                " depth ([7-9]|[1-9]\\d) .*"))
            << place;
    }
}

TEST(GoThreads, StopAndQuitWithFourThreads) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "setoption name Number of Threads value 4"));
    ASSERT_TRUE(uci_session_send(&session, "position startpos moves d2d4"));
    ASSERT_TRUE(uci_session_send(&session, "go infinite"));
    std::string line;
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "info depth 3", &line));
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    ASSERT_TRUE(uci_session_read_until(&session, "readyok", nullptr));
    ASSERT_TRUE(uci_session_send(&session, "stop"));
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "bestmove", &line));
    expect_search_legal("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", {line});
    ASSERT_TRUE(uci_session_send(&session, "go movetime 300"));
    const std::vector<std::string> lines = search_lines(&session);
    expect_search_legal("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", lines);
    ASSERT_TRUE(uci_session_send(&session, "go infinite"));
    ASSERT_TRUE(uci_session_read_until_prefix(&session, "info depth 2", &line));
    ASSERT_TRUE(uci_session_send(&session, "quit"));
    ASSERT_TRUE(uci_session_wait_exit(&session, 5000));
    EXPECT_EQ(session.exit_code, 0);
}

} // namespace
