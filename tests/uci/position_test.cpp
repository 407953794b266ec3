/*
 * Checks how a "position" line becomes the board that the next search starts from. In-process,
 * set_position passes a line to uci_set_position, which fills current_request.root_board, and the
 * tests read that board back as FEN or look at its key and key history. They share this one board,
 * so a test has to set its position before reading it. The session tests send such lines to a
 * running engine, which must answer "isready" after junk or over-long input but end with status 1
 * on a bad FEN.
 */
#include "uci/position.h"

#include "board/fen.h"
#include "board/keys.h"
#include "board/rules.h"
#include "search/records.h"
#include "support/position_setup.h"
#include "support/uci_session.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs the command on a writable copy of the line, as the command loop hands it over.
void set_position(const std::string &line) {
    test_board_tables_ready();
    // Large enough for the longest line given here: 23 characters and 3,300 rounds of 20 make
    // 66,023.
    static char buffer[70000];
    ASSERT_LT(line.size(), sizeof buffer);
    // The extra byte copies the terminating zero.
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    uci_set_position(buffer);
}

std::string root_fen() {
    char text[FEN_TEXT_SIZE];
    board_write_fen(&current_request.root_board, text, sizeof text);
    return text;
}

constexpr const char *start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct position_case {
    const char *line;
    // The halfmove counter is carried on from the given FEN, so castling turns 12 into 13, but the
    // move number is written as 1 even where the line gave 40.
    const char *fen; // the position reached
};

constexpr position_case position_cases[] = {
    {"position startpos", start_fen},
    {"position anything at all", start_fen},
    {"position startpos moves e2e4 e7e5",
     "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
    {"position startpos moves    e2e4     e7e5  ",
     "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
    // "moves" without its blank is not found; "moves " at the end makes no move.
    {"position startpos moves", start_fen},
    {"position startpos moves ", start_fen},
    {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 12 40 moves e1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 13 1"},
    {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q", "k3Q3/8/8/8/8/8/8/4K3 b - - 0 1"},
    {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8n", "k3N3/8/8/8/8/8/8/4K3 b - - 0 1"},
    // Only a legal move of the position reached is taken; the first token that is not one
    // ends the list and the moves before it stand.
    {"position startpos moves e2e4 e7e5 junk d2d4",
     "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
    {"position startpos moves e2e5", start_fen},
    {"position startpos moves e2e4 e2e4",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e1g1", start_fen},
    {"position startpos moves e2e4x", start_fen},
    {"position startpos moves e2e4Q", start_fen},
    {"position startpos moves e2", start_fen},
    {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"},
    {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"},
    // A carriage return on the last token is tolerated, not in the middle of the list.
    {"position startpos moves e2e4 e7e5\r",
     "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
    {"position startpos moves e2e4\r e7e5", start_fen},
    {"position startpos moves \xff\xfe\x01 e2e4", start_fen},
};

TEST(PositionTest, Cases) {
    for (const position_case &c : position_cases) {
        set_position(c.line);
        EXPECT_EQ(root_fen(), c.fen) << c.line;
    }
}

TEST(PositionTest, MovesKeepTheKeysOfEarlierPositions) {
    set_position("position startpos");
    const zobrist_key start_key = current_request.root_board.position_key;
    // Both knights go out and back, so the fourth move reaches the starting position again with
    // the same side to move and the same castling rights.
    set_position("position startpos moves g1f3 g8f6 f3g1 f6g8");
    const board *b = &current_request.root_board;
    EXPECT_EQ(b->position_key, start_key);
    // One key is stored per move, that of the position before it, so entry 0 is the starting
    // position.
    EXPECT_EQ(b->key_history_size, 4);
    EXPECT_EQ(b->key_history[0], start_key);
    // A single return to an earlier position is already enough for the draw test.
    EXPECT_TRUE(board_draw_by_rule(&current_request.root_board));
}

// Over 13,000 moves on one line: the history keeps what the draw test can still read.
TEST(PositionTest, ThirteenThousandMoves) {
    std::string line = "position startpos moves";
    // 3,300 rounds of four moves give 13,200, the halfmove count expected below, as no pawn moves
    // and nothing is captured.
    for (int i = 0; i < 3300; ++i) {
        line += " g1f3 g8f6 f3g1 f6g8";
    }
    ASSERT_GT(line.size(), 65000u);
    set_position(line);
    const board *b = &current_request.root_board;
    EXPECT_EQ(root_fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 13200 1");
    EXPECT_LE(b->key_history_size, KEY_HISTORY_CAPACITY);
    // The key updated move by move must equal the one computed from the board alone, even after
    // this many updates.
    EXPECT_EQ(b->position_key, key_compute_position(b));
    EXPECT_TRUE(board_draw_by_rule(&current_request.root_board));
}

TEST(PositionTest, BadFenEndsTheProgram) {
    // EXPECT_EXIT runs the command in a child process, so the exit does not end the tests. The
    // last rank describes seven files only, and 19 is the offset just past it, where an eighth is
    // still missing.
    EXPECT_EXIT(set_position("position fen 4k3/8/8/8/8/8/8/4K2 w - - 0 1"),
                testing::ExitedWithCode(1), "board_from_fen\\(\\): bad FEN \\(pos=19\\)");
    // An empty board reads as valid FEN text but is refused by a later check, before the move list
    // matters.
    EXPECT_EXIT(set_position("position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4"),
                testing::ExitedWithCode(1), "board_init_list\\(\\): illegal position");
}

// The engine itself: after "position" commands with junk, huge move lists and over-long
// lines it still answers.
TEST(PositionSessionTest, EngineSurvivesHostilePositionCommands) {
    uci_session session;
    ASSERT_TRUE(uci_session_start_engine(&session));
    std::vector<std::string> banner;
    ASSERT_TRUE(uci_session_read_banner(&session, &banner));
    std::string many = "position startpos moves";
    for (int i = 0; i < 3300; ++i) {
        many += " g1f3 g8f6 f3g1 f6g8";
    }
    // Moves that cannot be played, a number too large for 64 bits and, in the last four entries,
    // lines longer than the 65,535 characters the line buffer holds.
    const std::string lines[] = {
        "position startpos moves e2e4 e7e5 g1f3",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 "
        "moves e1c1 h3g2 d5e6 g2h1q",
        "position startpos moves e2e4 junk e7e5 \x01\x02 zzzz",
        "position startpos moves e7e5 e2e4 a1a1 h9h9 99999999999999999999",
        "position startpos moves e2e4 e7e5\r",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1 moves e1e2 e8e7",
        many,
        "position startpos moves " + std::string(70000, 'e'),
        "position startpos moves" + std::string(70000, ' ') + "e2e4",
        "position " + std::string(100000, 'x'),
    };
    for (const std::string &line : lines) {
        ASSERT_TRUE(uci_session_send(&session, line));
        ASSERT_TRUE(uci_session_send(&session, "isready"));
        // "position" itself has no reply, so "readyok" is the sign that the engine outlived the
        // line. Other output before it is skipped.
        ASSERT_TRUE(uci_session_read_until(&session, "readyok", nullptr)) << line.substr(0, 80);
    }
    ASSERT_TRUE(uci_session_send(&session, "quit"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
    EXPECT_EQ(uci_session_errors(&session), "");
}

TEST(PositionSessionTest, BadFenIsFatal) {
    uci_session session;
    ASSERT_TRUE(uci_session_start_engine(&session));
    ASSERT_TRUE(uci_session_send(&session, "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 1);
    // Offset 20 is the "x": the board takes offsets 0 to 18 and a blank follows, so the side to
    // move is what is refused.
    EXPECT_EQ(uci_session_errors(&session), "board_from_fen(): bad FEN (pos=20)\n");
}

} // namespace
