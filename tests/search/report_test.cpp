// The report list: the gate, the ranked places, one line per move and the result taken from the
// first place, driven in-process; then whole searches through pipes, in every mode, checked for
// what a controller relies on: distinct moves in every block of lines, a "bestmove" that begins
// the last line shown first, and an "nps" that the line's own nodes and time give.
#include "search/report.h"

#include "board/move.h"
#include "search/records.h"
#include "search/score.h"
#include "support/board_setup.h"
#include "support/position_setup.h"
#include "support/search_session.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The thread and pv together choose the slot that the line is written to: pv 0 is a thread's first
// line, higher numbers are its further MultiPV lines. Thread 0 is the main thread and thread 1
// stands for a worker.
struct publish_step {
    int32_t thread;
    int32_t pv;
    int32_t depth;
    int32_t score;
    const char *move; // the line's first move; every line goes on with the same reply
};

struct report_case {
    const char *name;
    // An index and not a count: 2 allows three places. Rows with 1 still list three expected
    // places, so the third is checked to stay empty.
    int32_t last_pv_index;
    std::vector<publish_step> steps;
    std::vector<std::string> places; // first move of each place, "" for an empty place
};

// Steps run in order, and the places are compared after the last one. In the row with the worker's
// depth-7 line, g1f3 leads with 15, and e2e4 from slot 0 at depth 6 goes behind it in spite of its
// 90. Then d2d4 from slot 1 is ranked by score, 80 beats 15, and it takes the lead. That pushes
// g1f3 to the second place and e2e4 past the last index of 1, so e2e4 is gone.
const report_case report_cases[] = {
    {"ranked by score",
     2,
     {{0, 0, 5, 40, "e2e4"}, {0, 1, 5, 10, "d2d4"}, {0, 2, 5, 25, "g1f3"}},
     {"e2e4", "g1f3", "d2d4"}},
    {"an equal score does not overtake",
     2,
     {{0, 0, 5, 40, "e2e4"}, {0, 1, 5, 10, "d2d4"}, {0, 2, 5, 40, "g1f3"}},
     {"e2e4", "g1f3", "d2d4"}},
    {"a later slot that outscores the first leads",
     1,
     {{0, 0, 5, 30, "e2e4"}, {0, 1, 5, 35, "d2d4"}},
     {"d2d4", "e2e4", ""}},
    {"a deeper first line of the second place's move leaves it no older copy",
     2,
     {{0, 0, 5, 40, "e2e4"}, {0, 1, 5, 30, "d2d4"}, {0, 2, 5, 10, "g1f3"}, {0, 0, 6, 35, "d2d4"}},
     {"d2d4", "e2e4", "g1f3"}},
    {"a new first line pushes the others down, the last falling off",
     2,
     {{0, 0, 5, 40, "e2e4"}, {0, 1, 5, 30, "d2d4"}, {0, 2, 5, 10, "g1f3"}, {0, 0, 6, 35, "c2c4"}},
     {"c2c4", "e2e4", "d2d4"}},
    {"a later slot's line that outscores the first takes it from its move's older line",
     2,
     {{0, 0, 5, 40, "e2e4"},
      {0, 1, 5, 30, "d2d4"},
      {0, 2, 5, 10, "g1f3"},
      {0, 0, 6, 20, "e2e4"},
      {0, 1, 6, 50, "g1f3"}},
     {"g1f3", "e2e4", "d2d4"}},
    {"a later slot's line scoring below its move's older line moves down to its rank",
     2,
     {{1, 0, 8, 60, "d2d4"}, {0, 1, 6, 40, "e2e4"}, {0, 2, 6, 20, "d2d4"}},
     {"e2e4", "d2d4", ""}},
    {"a worker's deeper line of a lower place's move",
     2,
     {{0, 0, 5, 40, "e2e4"}, {0, 1, 5, 30, "d2d4"}, {0, 2, 5, 10, "g1f3"}, {1, 0, 7, 15, "g1f3"}},
     {"g1f3", "e2e4", "d2d4"}},
    {"a later slot's line ranks by score alone, also above a worker's deeper line",
     1,
     {{1, 0, 7, 15, "g1f3"}, {0, 0, 6, 90, "e2e4"}, {0, 1, 6, 80, "d2d4"}},
     {"d2d4", "g1f3", ""}},
    {"a first line behind a worker's takes the first empty place",
     2,
     {{1, 0, 7, 15, "g1f3"}, {0, 0, 6, 90, "e2e4"}},
     {"g1f3", "e2e4", ""}},
    {"a first line behind a worker's line of the same move changes nothing",
     2,
     {{1, 0, 7, 15, "e2e4"}, {0, 0, 6, 90, "e2e4"}},
     {"e2e4", "", ""}},
    {"a first line behind a worker's takes the shallowest later place",
     2,
     {{0, 0, 5, 40, "e2e4"},
      {0, 1, 5, 30, "d2d4"},
      {0, 2, 5, 10, "g1f3"},
      {1, 0, 7, 15, "c2c4"},
      {0, 0, 6, 90, "b1c3"}},
     {"c2c4", "e2e4", "b1c3"}},
    {"a first line behind a worker's brings its move's line up to date, never a line as deep",
     2,
     {{0, 0, 5, 40, "e2e4"},
      {0, 1, 5, 30, "d2d4"},
      {0, 2, 5, 10, "g1f3"},
      {1, 0, 7, 15, "c2c4"},
      {0, 0, 6, 90, "b1c3"},
      {0, 0, 6, 95, "e2e4"},
      {0, 0, 6, 99, "g1f3"}},
     {"c2c4", "e2e4", "b1c3"}},
};

// Drives the report list without running a search: publish fills the same per-thread records that
// a search would, and place_move reads the ranked places back. Two threads are declared active so
// that steps can speak for a worker as well as for thread 0.
class ReportList : public testing::Test {
  protected:
    void SetUp() override {
        test_board_tables_ready();
        test_board_from_fen(&start, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        // The count has to be saved before it is overwritten, because TearDown hands it back to
        // whatever test runs next.
        saved_threads = active_threads;
        active_threads = 2;
        search_reset();
        search_clear_report();
    }
    void TearDown() override {
        search_reset();
        search_clear_report();
        active_threads = saved_threads;
    }

    // Text is read against the initial position, so a step may name only moves of pieces as they
    // stand there. The reply e7e5 is read on the same board, although White is to move in it.
    move_code move(const char *text) {
        return move_parse_text(text, &start);
    }

    // Writes the step's line as the root search would and publishes it.
    void publish(const publish_step &step) {
        // The publishing call receives just the thread number, so the slot has to be recorded here
        // first. Without this a line written to slot 1 would be published as whichever slot was
        // set before.
        progress_by_thread[step.thread].pv_index = step.pv;
        best_line *line = &best_lines[step.thread][step.pv];
        line->first_move = move(step.move);
        line->score = step.score;
        line->bound = BOUND_EXACT;
        line->searched_depth = step.depth;
        // The first move is stored twice, as the line's own field and at the head of its move
        // sequence, and the two must agree: places are checked through the field, printed lines
        // through the sequence.
        line->moves.moves[0] = move(step.move);
        line->moves.moves[1] = move("e7e5");
        // Ends the sequence after two moves. The slots are reused from step to step, so the end
        // has to be marked each time.
        line->moves.moves[2] = MOVE_NONE;
        search_publish_line(step.thread);
    }

    // An empty place yields the empty string, the same mark that the expected places use, so both
    // can be compared as text.
    std::string place_move(int32_t place) {
        const move_code m = reported_lines[place].first_move;
        return m == MOVE_NONE ? "" : test_move_text(m);
    }

    board start;
    int32_t saved_threads = 1;
};

// The printed lines, cut into blocks: each block starts at "multipv 1".
std::vector<std::vector<std::string>> report_blocks(const std::vector<std::string> &lines) {
    std::vector<std::vector<std::string>> blocks;
    for (const std::string &line : lines) {
        const std::vector<std::string> words = words_of(line);
        // Anything but a MultiPV line is passed over, the final "bestmove" among them. The size is
        // tested first because the later conditions and the block test read the first three words.
        if (words.size() < 3 || words[0] != "info" || words[1] != "multipv") {
            continue;
        }
        // A first line with a number other than 1 still opens a block, since back() on an empty
        // vector would be undefined.
        if (words[2] == "1" || blocks.empty()) {
            blocks.emplace_back();
        }
        blocks.back().push_back(line);
    }
    return blocks;
}

::testing::AssertionResult blocks_distinct(const std::vector<std::vector<std::string>> &blocks) {
    for (const std::vector<std::string> &block : blocks) {
        // The set is made anew for each block: a move may come back in a later block, but not
        // twice within one.
        std::set<std::string> firsts;
        for (const std::string &line : block) {
            const std::vector<std::string> moves = pv_moves_of(line);
            // A line without any moves fails too, and it has to be caught before its first move is
            // read. The insertion reports false when the move is already in the set.
            if (moves.empty() || !firsts.insert(moves[0]).second) {
                return ::testing::AssertionFailure()
                       << "a block shows a first move twice: " << line;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Only text closed by a newline becomes a line: "a\nb" gives just "a", and an empty line is kept
// as an empty string.
std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST_F(ReportList, PlacesHoldOneLinePerMoveAndTheFirstIsPlayed) {
    for (const report_case &c : report_cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per row, so the loop clears the state
        // itself. Otherwise the lines of one row would still hold places in the next.
        search_reset();
        search_clear_report();
        current_request.last_pv_index = c.last_pv_index;
        // Publishing prints as it goes, so the capture has to begin before the first step.
        testing::internal::CaptureStdout();
        for (const publish_step &step : c.steps) {
            publish(step);
        }
        const std::vector<std::string> printed =
            split_lines(testing::internal::GetCapturedStdout());
        for (size_t place = 0; place < c.places.size(); place++) {
            EXPECT_EQ(place_move(static_cast<int32_t>(place)), c.places[place])
                << "place " << place;
        }
        const std::vector<std::vector<std::string>> blocks = report_blocks(printed);
        EXPECT_TRUE(blocks_distinct(blocks));
        // Must be fatal, because back() is called on the blocks below.
        ASSERT_FALSE(blocks.empty());
        // The result is compared with the first place and, further down, with the first line of
        // the last printed block. What is played, what is stored and what was shown last thus have
        // to name one move. The ponder move is the same in each row because publish gives each
        // line the same reply.
        move_code best;
        move_code ponder;
        search_reported_moves(&best, &ponder);
        EXPECT_EQ(test_move_text(best), c.places[0]);
        EXPECT_EQ(test_move_text(ponder), "e7e5");
        EXPECT_EQ(pv_moves_of(blocks.back().front()).front(), c.places[0]);
    }
}

TEST_F(ReportList, LinesNeverPrintedAreShownOnceAtTheEnd) {
    current_request.last_pv_index = 2;
    testing::internal::CaptureStdout();
    publish({1, 0, 2, 10, "e2e4"}); // a worker's depth-2 line is printed at once
    // With 50 against 10 this line takes the first place without being printed, so the list and
    // the output now differ. The single block counted below shows that it was held back, and the
    // final report then has to show both lines, d2d4 first.
    publish({0, 1, 1, 50, "d2d4"}); // a depth-1 line of an early slot is not
    std::vector<std::string> printed = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(report_blocks(printed).size(), 1u);
    testing::internal::CaptureStdout();
    search_show_final_report();
    search_show_final_report(); // once is enough
    printed = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(pv_moves_of(printed[0]).front(), "d2d4");
    EXPECT_EQ(pv_moves_of(printed[1]).front(), "e2e4");

    // A search that ends inside its first iteration has printed nothing: its depth-1 lines are
    // shown at the end, the first of them scored and beginning with the move played.
    search_clear_report();
    // With a last index of 2, slots 0 and 1 are both early ones, so neither depth-1 line is
    // printed when it is published. The capture below must therefore be empty.
    current_request.last_pv_index = 2;
    testing::internal::CaptureStdout();
    publish({0, 0, 1, 30, "e2e4"});
    publish({0, 1, 1, 45, "d2d4"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    search_show_final_report();
    printed = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(printed.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The space after 45 keeps a score such as 450 from passing. The score belongs to d2d4,
    // which was published second but outscores the 30 of e2e4.
    EXPECT_EQ(printed[0].rfind("info multipv 1 depth 1 seldepth 0 score cp 45 ", 0), 0u)
        << printed[0];
    move_code best;
    move_code ponder;
    search_reported_moves(&best, &ponder);
    EXPECT_EQ(pv_moves_of(printed[0]).front(), test_move_text(best));

    // Every line already printed: nothing more.
    search_clear_report();
    // Slot 0 is now also the last slot, so its depth-1 line does not wait. One capture spans both
    // the publishing and the final report, and a total of one line means that nothing was shown
    // twice.
    current_request.last_pv_index = 0;
    testing::internal::CaptureStdout();
    publish({0, 0, 1, 30, "e2e4"});
    search_show_final_report();
    EXPECT_EQ(split_lines(testing::internal::GetCapturedStdout()).size(), 1u);
}

// Relies on the cleared report from SetUp. Asking for the moves with no line in place is allowed
// and must fill both outputs with MOVE_NONE.
TEST_F(ReportList, NoLineReportedGivesNoMove) {
    move_code best = 1;
    move_code ponder = 1;
    search_reported_moves(&best, &ponder);
    EXPECT_EQ(best, MOVE_NONE);
    EXPECT_EQ(ponder, MOVE_NONE);
}

// ---- Whole searches through pipes.

// On every line that carries all three, nps is nodes / time (0 only when time is 0).
::testing::AssertionResult speeds_agree(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        const std::vector<std::string> words = words_of(line);
        // A negative value marks a field that the line does not carry, which keeps it apart from a
        // true reading of 0.
        double time = -1.0;
        double nodes = -1.0;
        double nps = -1.0;
        // Stops one word early, as each keyword is read together with the word after it. That word
        // has to be a number, or stod throws.
        for (size_t i = 0; i + 1 < words.size(); i++) {
            if (words[i] == "time") {
                time = std::stod(words[i + 1]);
            } else if (words[i] == "nodes") {
                nodes = std::stod(words[i + 1]);
            } else if (words[i] == "nps") {
                nps = std::stod(words[i + 1]);
            }
        }
        // Lines without a speed, such as "bestmove", have nothing to check. A line that has a
        // speed but lacks its time or nodes is not skipped: the test below reports it as a
        // failure.
        if (nps < 0.0) {
            continue;
        }
        // Time is in milliseconds, hence the factor: 60000 nodes in 300 ms give 200000 per second.
        // The tolerance of 1 lets the printed figure be rounded or cut off.
        const double expected = time > 0.0 ? std::round(nodes * 1000.0 / time) : 0.0;
        if (time < 0.0 || nodes < 0.0 || std::fabs(nps - expected) > 1.0) {
            return ::testing::AssertionFailure() << "nps is not nodes / time: " << line;
        }
    }
    return ::testing::AssertionSuccess();
}

// The last block's first line begins with the move played; its second move is the ponder move.
void expect_result_follows_report(const std::vector<std::string> &lines) {
    const std::vector<std::vector<std::string>> blocks = report_blocks(lines);
    EXPECT_TRUE(blocks_distinct(blocks));
    // A fatal assertion leaves only this function, and the caller goes on with its next check.
    // Here it also guards the calls to back() that follow; a block in turn implies that there is
    // at least one line.
    ASSERT_FALSE(blocks.empty());
    const std::vector<std::string> shown = pv_moves_of(blocks.back().front());
    // Takes the last line of the output to be the result: "bestmove" and a move make two words,
    // and "ponder" with its move makes four. The word count thus tells whether a ponder move was
    // given.
    const std::vector<std::string> result = words_of(lines.back());
    ASSERT_GE(result.size(), 2u);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(result[1], shown[0]) << blocks.back().front() << " / " << lines.back();
    if (shown.size() > 1) {
        ASSERT_EQ(result.size(), 4u) << lines.back();
        EXPECT_EQ(result[3], shown[1]) << blocks.back().front() << " / " << lines.back();
    } else {
        // With a single move shown there is no reply to ponder on, so the result must not name one
        // either.
        EXPECT_EQ(result.size(), 2u) << lines.back();
    }
}

const char *const report_fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11",
};

// The second option is sent only if the first went through, and the result is true when both were
// sent. The settings stay with the session until the next call.
bool set_mode(uci_session *session, int threads, int multipv) {
    return uci_session_send(session,
                            "setoption name Number of Threads value " + std::to_string(threads)) &&
           uci_session_send(session, "setoption name MultiPV value " + std::to_string(multipv));
}

// One session serves twelve searches, two thread counts by two MultiPV settings by three
// positions, so the later ones also run on an engine that has already searched in other modes.
TEST(ReportSession, EveryModeShowsDistinctLinesAndPlaysTheFirst) {
    uci_session session;
    start_session(&session);
    for (const int threads : {1, 4}) {
        for (const int multipv : {1, 3}) {
            ASSERT_TRUE(set_mode(&session, threads, multipv));
            for (const char *fen : report_fens) {
                SCOPED_TRACE(std::to_string(threads) + " threads, MultiPV " +
                             std::to_string(multipv) + ", " + fen);
                const std::vector<std::string> lines =
                    search_position(&session, fen, "go movetime 300");
                expect_search_legal(fen, lines);
                expect_result_follows_report(lines);
                EXPECT_TRUE(speeds_agree(lines));
            }
        }
    }
}

TEST(ReportSession, ShortMultiPvSearchesWithWorkersStillPlayTheFirstLine) {
    uci_session session;
    start_session(&session);
    ASSERT_TRUE(uci_session_send(&session, "setoption name Number of Threads value 4"));
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 3"));
    // Workers run ahead while thread 0 is still at depth 1 or 2.
    for (int round = 0; round < 20; round++) {
        // The position changes with period 3 and the depth with period 2, so twenty rounds meet
        // each of the six pairings at least three times. The repetition matters because how far
        // the workers get ahead differs from run to run.
        const char *fen = report_fens[round % 3];
        SCOPED_TRACE(std::to_string(round) + " " + fen);
        const std::vector<std::string> lines =
            search_position(&session, fen, round % 2 == 0 ? "go depth 1" : "go depth 2");
        expect_search_legal(fen, lines);
        expect_result_follows_report(lines);
        EXPECT_TRUE(speeds_agree(lines));
    }
}

// Searches that end inside their first iteration, where depth-1 lines wait for the last
// MultiPV place: the result still comes with a scored first line that begins with its move.
TEST(ReportSession, ASearchEndedInItsFirstIterationShowsAScoredLine) {
    // Depth 1 alone takes long here: the quiescence search follows long checking lines.
    const char *const fens[] = {
        "2Q5/p3k2r/4r3/3n1p2/3P1PPP/8/pq3PK1/Rb5R w - - 2 30",
        report_fens[0],
    };
    uci_session session;
    start_session(&session);
    for (const int threads : {1, 4}) {
        // A MultiPV of 1 is left out: its only slot is also the last, so no depth-1 line would
        // have to wait.
        for (const int multipv : {2, 3}) {
            ASSERT_TRUE(set_mode(&session, threads, multipv));
            for (const char *fen : fens) {
                for (const char *go : {"go wtime 2000 btime 2000 winc 100 binc 100",
                                       "go movetime 0", "go wtime 30 btime 30"}) {
                    SCOPED_TRACE(std::to_string(threads) + " threads, MultiPV " +
                                 std::to_string(multipv) + ", " + go + ", " + fen);
                    const std::vector<std::string> lines = search_position(&session, fen, go);
                    expect_search_legal(fen, lines);
                    expect_result_follows_report(lines);
                    // It is enough that one line fits. The pattern asks for a first-ranked line
                    // that goes straight from its depths to a score, in centipawns or as a mate,
                    // with either sign.
                    EXPECT_TRUE(any_line_matches(
                        lines,
                        "info multipv 1 depth \\d+ seldepth \\d+ score (cp|mate) -?\\d+ .*"));
                }
            }
        }
    }
}

} // namespace
