#pragma once
// Whole searches driven through real pipes: the engine started for a search, the lines of one
// search, and every move the engine names checked against its own legal-move list.
#include "support/uci_session.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Starts the engine with "OwnBook" false. QUON_TEST_THREADS runs every session with that many
// search threads (the thread-sanitizer run uses it); the results must be as sound with workers
// as without.
void start_session(uci_session *session);
// The lines of one search up to and including "bestmove".
std::vector<std::string> search_lines(uci_session *session, int timeout_ms = 60000);
// Sends "position fen FEN" and the go line, and returns the search's lines.
std::vector<std::string> search_position(uci_session *session, const std::string &fen,
                                         const std::string &go);
std::vector<std::string> words_of(const std::string &line);
// The moves after "pv" on an info line; none when it has no pv.
std::vector<std::string> pv_moves_of(const std::string &line);
// Every move of the text is legal in turn from the position.
::testing::AssertionResult moves_legal(const std::string &fen,
                                       const std::vector<std::string> &moves);
// Checks the pv of every info line and the bestmove and ponder move of one search.
void expect_search_legal(const std::string &fen, const std::vector<std::string> &lines);
// On failure the message holds every line, so a failing search can be read whole.
::testing::AssertionResult any_line_matches(const std::vector<std::string> &lines,
                                            const std::string &pattern);
