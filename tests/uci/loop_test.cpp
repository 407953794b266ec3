// The command loop driven through real pipes, as a GUI drives it, and its state rules driven
// in-process.
#include "uci/loop.h"

#include "platform/options.h"
#include "search/records.h"
#include "support/fed_input.h"
#include "support/position_setup.h"
#include "support/uci_session.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Starts the engine and reads past its banner.
void start_ready_session(uci_session *session) {
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(uci_session_start_engine(session));
    std::vector<std::string> banner;
    ASSERT_TRUE(uci_session_read_banner(session, &banner));
}

// Sends "uci" and returns the lines between the identification and "uciok".
std::vector<std::string> uci_options(uci_session *session) {
    std::vector<std::string> lines;
    // ASSERT macros need a function returning void, so this one, which returns the lines, uses
    // EXPECT.
    EXPECT_TRUE(uci_session_send(session, "uci"));
    EXPECT_TRUE(uci_session_expect_line(session, "id name Quonrise 1.0 "));
    EXPECT_TRUE(uci_session_expect_line(session, "id author Varnel & Cie"));
    EXPECT_TRUE(uci_session_read_until(session, "uciok", &lines));
    return lines;
}

// Ending the prefix with " type " makes the whole name match, so a longer name that merely starts
// the same way is not taken. An empty result means the option is not listed, which some tests
// check for.
std::string option_line_named(const std::vector<std::string> &lines, const std::string &name) {
    std::string prefix = "option name " + name + " type ";
    for (const std::string &line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line;
        }
    }
    return "";
}

// The replies are in order, so a line answered after the probe proves nothing was written for
// the lines sent before it.
void expect_silent_then_ready(uci_session *session) {
    // Exactly one line is read. Had an earlier command written anything, that text would arrive
    // here in place of "readyok".
    ASSERT_TRUE(uci_session_send(session, "isready"));
    std::string line;
    ASSERT_TRUE(uci_session_read_line(session, &line));
    EXPECT_EQ(line, "readyok");
}

TEST(LoopSession, BannerHasSevenLinesAndOneEmptyLine) {
    uci_session session;
    ASSERT_TRUE(uci_session_start_engine(&session));
    std::vector<std::string> banner;
    ASSERT_TRUE(uci_session_read_banner(&session, &banner));
    EXPECT_EQ(banner[0], "Quonrise 1.0 by Varnel");
    // rfind with position 0 can only match at the start of the string, so a result of 0 means
    // "begins with". The rest of the line is left open.
    EXPECT_EQ(banner[1].rfind(std::string(17, ' ') + "based on Plimb 2.1 by ", 0), 0u) << banner[1];
    for (int i = 2; i < 6; i++) {
        std::string indent(26, ' ');
        // Together these ask for exactly 26 blanks: the first 26 characters equal the indent and
        // the next one is not a blank.
        EXPECT_EQ(banner[i].compare(0, 26, indent), 0) << banner[i];
        EXPECT_GT(banner[i].size(), 26u);
        EXPECT_NE(banner[i][26], ' ') << banner[i];
    }
    EXPECT_EQ(banner[6], "");
    EXPECT_FALSE(banner[7].empty());
    EXPECT_NE(banner[7][0], ' ');
    expect_silent_then_ready(&session);
}

TEST(LoopSession, UciListsThirtyTwoOptionsInOrder) {
    uci_session session;
    start_ready_session(&session);
    std::vector<std::string> lines = uci_options(&session);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), "option name Hash type spin default 16 min 4 max 1024");
    EXPECT_EQ(lines.back(), "option name Number of Threads type spin default 1 min 1 max 16");
    EXPECT_EQ(option_line_named(lines, "Ponder"), "option name Ponder type check default false");
    EXPECT_EQ(option_line_named(lines, "NullMove Pruning"),
              "option name NullMove Pruning type combo default Always var Always var Fail High "
              "var Never");
    // An option can be settable without being listed: the set-up tests change "Quon Exchange
    // Bonus" through "setoption", yet "uci" must not show it.
    EXPECT_EQ(option_line_named(lines, "Quon Exchange Bonus"), "");
    EXPECT_EQ(option_line_named(lines, "Quon History Threshold"), "");
    for (const std::string &line : lines) {
        EXPECT_EQ(line.rfind("option name ", 0), 0u) << line;
    }
}

TEST(LoopSession, SetoptionIsEchoedByTheNextUci) {
    uci_session session;
    start_ready_session(&session);
    // The lower-case "hash" must still find the option, and the echo keeps the listed spelling
    // "Hash".
    ASSERT_TRUE(uci_session_send(&session, "setoption name hash value 64"));
    // The value runs to the end of the line, so the blank inside "my book.bin" belongs to it.
    ASSERT_TRUE(uci_session_send(&session, "setoption name BookFile value my book.bin"));
    ASSERT_TRUE(uci_session_send(&session, "setoption name No Such Option value 1"));
    std::vector<std::string> lines = uci_options(&session);
    // The unknown name sent above must not add an entry, so the count stays at 32.
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), "option name Hash type spin default 64 min 4 max 1024");
    EXPECT_EQ(option_line_named(lines, "BookFile"),
              "option name BookFile type string default my book.bin");
}

TEST(LoopSession, SetoptionIgnoredUnlessNameComesBeforeValue) {
    uci_session session;
    start_ready_session(&session);
    // The last but one line matches: the arguments are searched anywhere in the line. The last
    // is no command at all: a command word followed by more letters matches nothing.
    for (const char *line :
         {"setoption value 64 name Hash", "setoption name Hash", "setoption value 64",
          "setoption name Hash  value 64", "setoption name value 64",
          "setoption  name Hash value 64", "setoptionx name Hash value 5"}) {
        ASSERT_TRUE(uci_session_send(&session, line));
    }
    std::vector<std::string> lines = uci_options(&session);
    ASSERT_FALSE(lines.empty());
    // The default 16 would show here if no line had matched, and 5 if "setoptionx" had been taken,
    // since it was sent after the matching line.
    EXPECT_EQ(lines.front(), "option name Hash type spin default 64 min 4 max 1024");
}

TEST(LoopSession, HugeOptionValueIsEchoedCutAndTheEngineGoesOn) {
    uci_session session;
    start_ready_session(&session);
    // With the 30 characters before it the line comes to 65,030, which still fits the line buffer,
    // so it is the echo and not the reading that is tested for length.
    std::string value(65000, 'v');
    ASSERT_TRUE(uci_session_send(&session, "setoption name BookFile value " + value));
    std::vector<std::string> lines = uci_options(&session);
    ASSERT_EQ(lines.size(), 32u);
    std::string book = option_line_named(lines, "BookFile");
    std::string head = "option name BookFile type string default ";
    ASSERT_EQ(book.compare(0, head.size(), head), 0);
    // The text before the value takes 41 characters, so 4,053 of the 65,000 letters are echoed.
    EXPECT_EQ(book.size(), 4094u);
    // From the end of the head onward there must be nothing but the letter sent, so the cut leaves
    // no stray characters behind.
    EXPECT_EQ(book.find_first_not_of('v', head.size()), std::string::npos);
    expect_silent_then_ready(&session);
}

TEST(LoopSession, IsreadyAnswersAndCarriageReturnSpoilsExactCommands) {
    uci_session session;
    start_ready_session(&session);
    expect_silent_then_ready(&session);
    expect_silent_then_ready(&session);
    // The carriage return stays part of the line, so none of the three equals its command. A match
    // would show as a second "readyok", an option list or an ended process, and each of these
    // would fail the check that follows.
    ASSERT_TRUE(uci_session_send(&session, "isready\r"));
    ASSERT_TRUE(uci_session_send(&session, "uci\r"));
    ASSERT_TRUE(uci_session_send(&session, "quit\r"));
    expect_silent_then_ready(&session);
}

TEST(LoopSession, OverlongLineIsHandledAsTwoLines) {
    uci_session session;
    start_ready_session(&session);
    // 65,535 characters fill the line buffer; the rest arrives as a line of its own.
    std::string first(65535, 'a');
    std::string second = "setoption name BookFile value ";
    // The second part is 70,000 - 65,535 = 4,465 characters long: 30 for the command and 4,435 for
    // the value.
    second += std::string(70000 - first.size() - second.size(), 'b');
    ASSERT_EQ(first.size() + second.size(), 70000u);
    ASSERT_TRUE(uci_session_send(&session, first + second));
    std::vector<std::string> lines = uci_options(&session);
    std::string book = option_line_named(lines, "BookFile");
    std::string head = "option name BookFile type string default b";
    // A value starting with "b" shows that the remainder was read as a command from its very first
    // character, so the split fell exactly after the 65,535 letters.
    EXPECT_EQ(book.compare(0, head.size(), head), 0) << book.substr(0, 80);
    expect_silent_then_ready(&session);
}

TEST(LoopSession, UnrecognisedAndBareWordsAreIgnored) {
    uci_session session;
    start_ready_session(&session);
    // Bare commands stand beside near misses: another case, a blank before or after the word, or a
    // word too many. "isready " and "quit now" show that these commands must match the whole line.
    for (const char *line : {"", " ", "junk", "UCI", "Isready", "isready ", "debug", "debug on",
                             "go", "position", "setoption", "stop", "ponderhit", "ucinewgame",
                             "\x01\xff\x80 binary", "quit now", " quit", "uciok"}) {
        ASSERT_TRUE(uci_session_send(&session, line));
    }
    expect_silent_then_ready(&session);
    // The exact word still ends the engine with status 0, which proves that " quit" and "quit now"
    // had left it running.
    ASSERT_TRUE(uci_session_send(&session, "quit"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
}

TEST(LoopSession, RandomJunkNeverUpsetsTheEngine) {
    uci_session session;
    start_ready_session(&session);
    // A fixed seed keeps the run repeatable; lines that would start a position or a search
    // are left out, since those commands may rightly end the engine on malformed arguments.
    std::mt19937 random(20261221);
    // Starting some lines with a known command takes the junk past the matching of the first word
    // and into the reading of arguments.
    const char *heads[] = {"", "setoption ", "setoption name ", "debug ", "stop", "uci "};
    std::string junk;
    for (int i = 0; i < 400; i++) {
        std::string line = heads[random() % (sizeof heads / sizeof heads[0])];
        size_t length = random() % 300;
        for (size_t j = 0; j < length; j++) {
            char c = static_cast<char>(random() % 256);
            // A newline would split the line and let its tail escape the filter below, so it
            // becomes a blank. Every other byte value may occur, zero included.
            line += c == '\n' ? ' ' : c;
        }
        // The three exact commands are left out as well: "quit" would end the process early, and
        // the other two would write replies that the silence check would meet first.
        if (line.rfind("go ", 0) == 0 || line.rfind("position ", 0) == 0 || line == "quit" ||
            line == "uci" || line == "isready") {
            continue;
        }
        junk += line + "\n";
    }
    ASSERT_TRUE(uci_session_send_raw(&session, junk));
    expect_silent_then_ready(&session);
    std::vector<std::string> lines = uci_options(&session);
    // The junk may have changed option values, so only the number of options is compared.
    EXPECT_EQ(lines.size(), 32u);
    ASSERT_TRUE(uci_session_send(&session, "quit"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
}

TEST(LoopSession, QuitEndsWithStatusZeroWhileInputStaysOpen) {
    uci_session session;
    start_ready_session(&session);
    // Both commands go out in one write, so "isready" can already be waiting when "quit" is
    // handled.
    ASSERT_TRUE(uci_session_send(&session, "quit\nisready"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
    // Checked beside the exit code to tell a normal end from one caused by a signal.
    EXPECT_EQ(session.signal_number, 0);
    // Nothing after "quit" was carried out.
    std::string line;
    EXPECT_FALSE(uci_session_read_line(&session, &line, 1000)) << line;
    EXPECT_EQ(uci_session_errors(&session), "");
}

TEST(LoopSession, EndOfInputEndsWithStatusZero) {
    uci_session session;
    start_ready_session(&session);
    expect_silent_then_ready(&session);
    // The engine's output is still read after this; only its input comes to an end, without any
    // "quit".
    uci_session_close_input(&session);
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
    EXPECT_EQ(uci_session_errors(&session), "");
}

TEST(LoopSession, LastLineWithoutNewlineIsCarriedOutBeforeTheEnd) {
    uci_session session;
    start_ready_session(&session);
    // The raw send adds no newline, so the engine gets seven characters followed by the end of
    // input and must treat them as a full line.
    ASSERT_TRUE(uci_session_send_raw(&session, "isready"));
    uci_session_close_input(&session);
    EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
}

TEST(LoopSession, EndOfInputBeforeAnyCommand) {
    uci_session session;
    ASSERT_TRUE(uci_session_start_engine(&session));
    uci_session_close_input(&session);
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
    std::vector<std::string> banner;
    // The banner is read only after the process has ended: what it wrote stays in the pipe, so it
    // must have been written out even though no command ever came.
    EXPECT_TRUE(uci_session_read_banner(&session, &banner));
}

TEST(LoopSession, StateCommandsBeforeAndAfterTheDeferredSetUp) {
    uci_session session;
    start_ready_session(&session);
    // Before the set-up: nothing to stop, nothing withheld, no table to clear.
    for (const char *line : {"stop", "ponderhit", "ucinewgame", "debug on"}) {
        ASSERT_TRUE(uci_session_send(&session, line));
    }
    expect_silent_then_ready(&session);
    // The "isready" just answered has run the set-up, so this time "ucinewgame" meets an engine
    // that is ready.
    ASSERT_TRUE(uci_session_send(&session, "ucinewgame"));
    ASSERT_TRUE(uci_session_send(&session, "setoption name Number of Threads value 4"));
    ASSERT_TRUE(uci_session_send(&session, "setoption name Number of Threads value 0"));
    ASSERT_TRUE(uci_session_send(&session, "setoption name Hash value 2"));
    expect_silent_then_ready(&session);
    std::vector<std::string> lines = uci_options(&session);
    ASSERT_EQ(lines.size(), 32u);
    // The option list echoes the value as it was sent, even below the minimum printed beside it.
    // Limits apply where a value is used: a thread count of 0 is shown as 0 here, while the set-up
    // tests see one active thread for it.
    EXPECT_EQ(lines.front(), "option name Hash type spin default 2 min 4 max 1024");
    EXPECT_EQ(lines.back(), "option name Number of Threads type spin default 0 min 1 max 16");
}

} // namespace

// The state rules, driven in-process through the handler itself, with the search played by the
// test: what a controller may send while a search runs or a result is held must change nothing.
namespace {

// The two ways to be busy: a search is under way, or its result is being held back until the
// controller releases it.
enum busy_state { BUSY_SEARCHING, BUSY_HOLDING };

// Sets the flags as the named state would leave them, without starting a search. engine_ready is
// cleared so that a set-up run by mistake shows, and search_reset clears the stop request an
// earlier test may have left on thread 0.
void enter_busy_state(busy_state state) {
    option_load_defaults();
    test_board_tables_ready();
    engine_ready = false;
    search_running = state == BUSY_SEARCHING;
    result_withheld = state == BUSY_HOLDING;
    stop_awaited = state == BUSY_SEARCHING;
    search_reset();
}

// Each line would end the process, replace the position or change an option if it were not
// dropped; none may run the deferred set-up either.
constexpr const char *dropped_while_busy = "go depth\n"
                                           "go infinite\n"
                                           "position fen no such position\n"
                                           "position startpos moves e2e4\n"
                                           "setoption name Hash value 99\n"
                                           "ucinewgame\n"
                                           "debug on\n"
                                           "isready\n";

void expect_busy_lines_dropped(busy_state state) {
    enter_busy_state(state);
    board before = current_request.root_board;
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, dropped_while_busy);
    testing::internal::CaptureStdout();
    // One call for each of the eight lines in dropped_while_busy; the number has to change with
    // that list.
    for (int i = 0; i < 8; i++) {
        uci_handle_line();
    }
    // "isready" comes last and is the one line still answered, so this single reply shows that the
    // seven before it were read and printed nothing. Unlike in the idle state, it must not run the
    // set-up.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\n");
    EXPECT_FALSE(engine_ready) << "the deferred set-up ran while busy";
    // 16 is the default loaded by enter_busy_state; 99 would mean that the "setoption" line had
    // been carried out.
    EXPECT_STREQ(option_get("Hash"), "16");
    EXPECT_EQ(memcmp(&before, &current_request.root_board, sizeof before), 0);
    EXPECT_EQ(search_running, state == BUSY_SEARCHING);
    EXPECT_EQ(result_withheld, state == BUSY_HOLDING);
    fed_input_close(&input);
}

TEST(LoopStates, SearchingDropsEveryStateChangingCommand) {
    expect_busy_lines_dropped(BUSY_SEARCHING);
}

TEST(LoopStates, HoldingDropsEveryStateChangingCommand) {
    expect_busy_lines_dropped(BUSY_HOLDING);
}

TEST(LoopStates, StopReachesEveryActiveThreadAndNoOther) {
    enter_busy_state(BUSY_SEARCHING);
    // Leaves one thread inactive wherever the build allows more than one: with a cap of 16,
    // threads 0 to 14 must be asked to stop and thread 15 must not. With a cap of 1 there is no
    // inactive thread to check.
    int32_t threads = thread_cap > 1 ? thread_cap - 1 : 1;
    active_threads = threads;
    // Called again because active_threads has changed since enter_busy_state made its own call.
    search_reset();
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, "stop\n");
    testing::internal::CaptureStdout();
    uci_handle_line();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int32_t t = 0; t < thread_cap; t++) {
        EXPECT_EQ(thread_controls[t].stop_requested.load(), t < threads) << "thread " << t;
    }
    // The first "stop" uses up the awaited one, but it only asks the threads to end:
    // search_running stays true, as no search has finished here.
    EXPECT_FALSE(stop_awaited);
    EXPECT_TRUE(search_running);
    fed_input_close(&input);
}

TEST(LoopStates, StopOrPonderhitReleasesAHeldResult) {
    for (const char *release : {"stop\n", "ponderhit\n"}) {
        // The state is entered anew for each word, since the first one already clears
        // result_withheld.
        enter_busy_state(BUSY_HOLDING);
        fed_input input;
        fed_input_open(&input);
        fed_input_send(&input, release);
        uci_handle_line();
        EXPECT_FALSE(result_withheld) << release;
        // No search is running while a result is held, so releasing it must not leave a stop
        // request behind.
        EXPECT_FALSE(thread_controls[0].stop_requested.load()) << release;
        fed_input_close(&input);
    }
}

TEST(LoopStates, UciIsAnsweredInFullWhileSearching) {
    enter_busy_state(BUSY_SEARCHING);
    fed_input input;
    fed_input_open(&input);
    fed_input_send(&input, "uci\n");
    testing::internal::CaptureStdout();
    uci_handle_line();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("id name Quonrise 1.0 \nid author Varnel & Cie\noption name Hash ", 0), 0u);
    // 35 lines: two for the identification, 32 options and "uciok".
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 35);
    EXPECT_EQ(out.substr(out.size() - 6), "uciok\n");
    fed_input_close(&input);
}

} // namespace
