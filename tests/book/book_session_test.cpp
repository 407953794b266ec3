// The real engine program given book files that are no books, through pipes as a GUI drives it.
#include "support/board_setup.h"
#include "support/book_files.h"
#include "support/uci_session.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One engine process takes every name in turn, and each readyok shows that it got through the
// setoption before it and still answers.
TEST(BookSession, NamesThatAreNoBookLeaveTheEngineRunningAndSilent) {
    const std::string folder = test_book_folder();
    const std::string fifo = folder + "/fifo";
    // The FIFO never gets a writer, so a blocking open for reading would wait and readyok would
    // not arrive.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string book = test_book_write(folder + "/book.bin", {{1, 0x031c, 1}});

    uci_session session;
    ASSERT_TRUE(uci_session_start_engine(&session));
    std::vector<std::string> banner;
    ASSERT_TRUE(uci_session_read_banner(&session, &banner));
    // The default "performance.bin" is missing here: the set-up says nothing but "readyok".
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
    // The real book must come last, so that it is the one the engine holds when the file is cut
    // short below.
    for (const std::string &name : {folder, fifo, std::string("/dev/zero"), book}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(uci_session_send(&session, "setoption name BookFile value " + name));
        ASSERT_TRUE(uci_session_send(&session, "position startpos"));
        ASSERT_TRUE(uci_session_send(&session, "isready"));
        EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
    }
    // The open book cut short under the engine.
    ASSERT_EQ(truncate(book.c_str(), 7), 0);
    // A setoption for another option reopens the book too, so this one makes the engine meet the
    // shortened file, whose seven bytes are less than one 16-byte record.
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 2"));
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
    ASSERT_TRUE(uci_session_send(&session, "quit"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
    EXPECT_EQ(uci_session_errors(&session), "");
    test_book_folder_remove(folder);
}

} // namespace

namespace {

// "go" answered from a book the test writes, and the cases where the engine searches instead.
struct book_go_fixture {
    std::string folder;
    std::string book;
    uci_session session;
};

// Computes the key in the test process; the engine finds the record only if it derives the same
// key from the position it is sent.
uint64_t key_of(const char *fen) {
    board b;
    test_board_from_fen(&b, fen);
    return b.position_key;
}

// Gathers the output up to and including bestmove, so callers can count lines and take the move
// from the last one. A failed read also ends the loop. The send uses EXPECT because ASSERT cannot
// be used in a function that returns a value.
std::vector<std::string> go_lines(uci_session *session, const std::string &go) {
    EXPECT_TRUE(uci_session_send(session, go));
    std::vector<std::string> lines;
    std::string line;
    while (uci_session_read_line(session, &line, 30000)) {
        lines.push_back(line);
        if (line.rfind("bestmove", 0) == 0) {
            break;
        }
    }
    return lines;
}

// Compares whole lines: a search prints a bare "info depth 1", while the book's line begins "info
// multipv 1 depth 1" and does not match.
bool searched(const std::vector<std::string> &lines) {
    return std::find(lines.begin(), lines.end(), "info depth 1") != lines.end();
}

constexpr const char *castle_fen =
    "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 4 8";

// Options and position carry over from step to step in the one session, so the steps depend on
// their order.
TEST(BookSession, GoAnswersFromTheBookUnlessItMaySearchOnly) {
    book_go_fixture f;
    f.folder = test_book_folder();
    const uint64_t start = key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Each key has a single record, so the weighted draw is certain: 7 of 7 for e2e4, 3 of 3 for
    // castling.
    f.book =
        test_book_write(f.folder + "/book.bin", {{start, test_book_move("e2e4"), 7},
                                                 {key_of(castle_fen), test_book_move("e1h1"), 3}});
    ASSERT_TRUE(uci_session_start_engine(&f.session));
    std::vector<std::string> banner;
    ASSERT_TRUE(uci_session_read_banner(&f.session, &banner));
    ASSERT_TRUE(uci_session_send(&f.session, "setoption name BookFile value " + f.book));
    ASSERT_TRUE(uci_session_send(&f.session, "position startpos"));

    std::vector<std::string> lines = go_lines(&f.session, "go wtime 60000 btime 60000");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex("info multipv 1 depth 1 seldepth 0 score cp 1 "
                                              "time \\d+ nodes 0 pv e2e4")))
        << lines[0];
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex("info time \\d+ nodes 0 nps 0 cpuload \\d+")));
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("info hashfull \\d+")));
    EXPECT_EQ(lines[3], "bestmove e2e4");

    // The book's castling record plays the engine's castling move.
    ASSERT_TRUE(uci_session_send(&f.session, std::string("position fen ") + castle_fen));
    lines = go_lines(&f.session, "go depth 5");
    EXPECT_EQ(lines.back(), "bestmove e1g1");
    // A search could choose e1g1 too, so the move alone would not prove that the book gave it.
    EXPECT_FALSE(searched(lines));

    // With two lines wanted the one book line prints nothing, but the move stands.
    ASSERT_TRUE(uci_session_send(&f.session, "setoption name MultiPV value 2"));
    ASSERT_TRUE(uci_session_send(&f.session, "position startpos"));
    lines = go_lines(&f.session, "go depth 5");
    // The four lines of a book answer less the multipv line leave three, with bestmove at index 2.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "bestmove e2e4");
    ASSERT_TRUE(uci_session_send(&f.session, "setoption name MultiPV value 1"));

    // An infinite search never asks the book.
    ASSERT_TRUE(uci_session_send(&f.session, "go infinite"));
    std::string line;
    // The start position is still set and is in the book, so only a real search gets to depth 2.
    ASSERT_TRUE(uci_session_read_until_prefix(&f.session, "info depth 2", &line));
    ASSERT_TRUE(uci_session_send(&f.session, "stop"));
    // Reads the stopped search's bestmove away; left in the pipe, it would end the next go_lines
    // too early.
    ASSERT_TRUE(uci_session_read_until_prefix(&f.session, "bestmove", &line));

    // A position the book does not hold, and then no book at all: the engine searches.
    ASSERT_TRUE(uci_session_send(&f.session, "position startpos moves d2d4"));
    EXPECT_TRUE(searched(go_lines(&f.session, "go depth 3")));
    ASSERT_TRUE(uci_session_send(&f.session, "setoption name OwnBook value false"));
    // Back to a position the book holds, so that only OwnBook can be the reason for searching.
    ASSERT_TRUE(uci_session_send(&f.session, "position startpos"));
    EXPECT_TRUE(searched(go_lines(&f.session, "go depth 3")));
    ASSERT_TRUE(uci_session_send(&f.session, "setoption name OwnBook value true"));
    // With OwnBook on again and the start position still set, only the unusable file name keeps
    // the book from answering.
    for (const std::string &name : {f.folder, std::string("/dev/zero")}) {
        ASSERT_TRUE(uci_session_send(&f.session, "setoption name BookFile value " + name));
        lines = go_lines(&f.session, "go depth 3");
        EXPECT_TRUE(searched(lines)) << name;
        // 0000 is the UCI null move, which would mean that no move was found.
        EXPECT_NE(lines.back(), "bestmove 0000");
    }
    test_book_folder_remove(f.folder);
}

} // namespace
