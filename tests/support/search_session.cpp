/*
 * Runs searches in a separate engine process and judges their output with the board code linked
 * into the test. Commands go out through the session, lines are collected until the best move, and
 * the moves found in them are replayed on a local board. A session must be started before a
 * position is searched.
 */
#include "support/search_session.h"

#include "board/makemove.h"
#include "support/board_setup.h"
#include "support/position_setup.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

void start_session(uci_session *session) {
    ASSERT_TRUE(uci_session_start_engine(session));
    std::vector<std::string> banner;
    ASSERT_TRUE(uci_session_read_banner(session, &banner));
    ASSERT_TRUE(uci_session_send(session, "setoption name OwnBook value false"));
    // Sent only when the variable is set; otherwise the engine keeps its own thread count.
    if (const char *threads = std::getenv("QUON_TEST_THREADS")) {
        ASSERT_TRUE(uci_session_send(
            session, std::string("setoption name Number of Threads value ") + threads));
    }
}

std::vector<std::string> search_lines(uci_session *session, int timeout_ms) {
    std::vector<std::string> lines;
    std::string line;
    // The timeout is handed afresh to each read. A failed read also ends the loop, so the last
    // line need not be a bestmove; expect_search_legal checks for that.
    while (uci_session_read_line(session, &line, timeout_ms)) {
        lines.push_back(line);
        if (line.rfind("bestmove", 0) == 0) {
            break;
        }
    }
    return lines;
}

std::vector<std::string> search_position(uci_session *session, const std::string &fen,
                                         const std::string &go) {
    // EXPECT is used because ASSERT returns without a value, which this function cannot do.
    EXPECT_TRUE(uci_session_send(session, "position fen " + fen));
    EXPECT_TRUE(uci_session_send(session, go));
    return search_lines(session);
}

std::vector<std::string> words_of(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> pv_moves_of(const std::string &line) {
    const std::vector<std::string> words = words_of(line);
    // Whole words are compared, so "multipv" is not taken for the start of the line of moves.
    const auto pv = std::find(words.begin(), words.end(), "pv");
    return pv == words.end() ? std::vector<std::string>{}
                             : std::vector<std::string>(pv + 1, words.end());
}

::testing::AssertionResult moves_legal(const std::string &fen,
                                       const std::vector<std::string> &moves) {
    board b;
    test_board_from_fen(&b, fen.c_str());
    for (const std::string &text : moves) {
        const move_code move = test_legal_move(&b, text);
        if (move == MOVE_NONE) {
            return ::testing::AssertionFailure() << text << " is not legal in " << fen;
        }
        undo_record undo;
        // Each move is looked up in the position left by the ones before it. The board is local,
        // so the undo record is never needed.
        makemove_apply(&b, move, &undo);
    }
    return ::testing::AssertionSuccess();
}

void expect_search_legal(const std::string &fen, const std::vector<std::string> &lines) {
    ASSERT_FALSE(lines.empty());
    for (const std::string &line : lines) {
        // A line without a pv yields no moves and passes.
        EXPECT_TRUE(moves_legal(fen, pv_moves_of(line))) << line;
    }
    const std::vector<std::string> last = words_of(lines.back());
    ASSERT_GE(last.size(), 2u);
    ASSERT_EQ(last[0], "bestmove");
    std::vector<std::string> played = {last[1]};
    // Four words mean "bestmove X ponder Y". Y is the expected reply, so it is checked after X has
    // been played, not from the root.
    if (last.size() == 4) {
        EXPECT_EQ(last[2], "ponder");
        played.push_back(last[3]);
    }
    EXPECT_TRUE(moves_legal(fen, played)) << lines.back();
}

::testing::AssertionResult any_line_matches(const std::vector<std::string> &lines,
                                            const std::string &pattern) {
    const std::regex re(pattern);
    for (const std::string &line : lines) {
        // regex_match needs the whole line to fit; a pattern for a fragment must allow for the
        // text around it.
        if (std::regex_match(line, re)) {
            return ::testing::AssertionSuccess() << "\"" << line << "\" matches " << pattern;
        }
    }
    std::string text;
    for (const std::string &line : lines) {
        text += "\n  " + line;
    }
    return ::testing::AssertionFailure() << "no line matches " << pattern << " in:" << text;
}
