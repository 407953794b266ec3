/*
 * Checks how a FEN text becomes a board and how a board is written back as text. Accepted texts
 * are compared field by field, by round trip and with test_board_consistent. Rejected ones must
 * end the process with status 1 and a message, from board_from_fen for bad syntax or from
 * board_init_list for an impossible position, so those tests run the set-up in another process.
 * The last test edits good texts at random and demands that each result is one of these two
 * outcomes. The tables must be ready before any set-up, which the fixture sees to.
 */
#include "board/fen.h"

#include "board/keys.h"
#include "eval/pst.h"
#include "support/board_setup.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class FenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_board_tables_ready();
    }
    // One board serves all the tests and keeps what the previous set-up left in it, so a test has
    // to set up its own position before it reads a field.
    static board b;
};
board FenTest::b;

std::string fen_of(const board *b) {
    char text[FEN_TEXT_SIZE];
    EXPECT_TRUE(board_write_fen(b, text, sizeof text));
    return text;
}

TEST_F(FenTest, StartPosition) {
    board_from_fen(&b, start_fen);
    EXPECT_EQ(b.castle_rights, 15);
    EXPECT_EQ(b.ep_target, 0);
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_EQ(b.side_to_move, 0);
    // The list holds the king first, then queen, rooks, bishops and knights, with a 0 after the
    // last man. Pawns are not in it, which is why piece_count is 8 while men_total is 32.
    const square_id white_pieces[] = {SQUARE_E1, SQUARE_D1, SQUARE_A1, SQUARE_H1, SQUARE_C1,
                                      SQUARE_F1, SQUARE_B1, SQUARE_G1, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(b.piece_list[0][i], white_pieces[i]) << i;
    }
    EXPECT_EQ(b.piece_count[0], 8);
    EXPECT_EQ(b.pawn_count[1], 8);
    EXPECT_EQ(b.men_total, 32);
    EXPECT_EQ(b.key_history_size, 0);
    EXPECT_EQ(fen_of(&b), start_fen);
    EXPECT_TRUE(test_board_consistent(&b));
}

TEST_F(FenTest, RoundTrips) {
    // Whole strings are compared, so each text is already in the form the board writes: rights in
    // KQkq order, and an en-passant square only where an enemy pawn stands beside the pawn that
    // advanced two squares.
    const char *fens[] = {
        start_fen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1",
        "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 99 1",
        "r3k3/8/8/8/8/8/8/4K3 b q - 12345 1",
    };
    for (const char *fen : fens) {
        board_from_fen(&b, fen);
        EXPECT_EQ(fen_of(&b), fen);
        EXPECT_TRUE(test_board_consistent(&b)) << fen;
    }
}

TEST_F(FenTest, FieldsThatAreDroppedOrDefaulted) {
    struct field_case {
        const char *fen;
        int castle_rights;
        square_id ep_target;
        int halfmove_clock;
        // Expected key_history_size. It equals the clock up to KEY_HISTORY_REACH: a clock of 37
        // gives 37 entries, a clock of 150 gives only the reach.
        int history;
    };
    // Rights are bits: K 1, Q 2, k 4, q 8, so "Qk" gives 2 + 4 = 6. A right without its rook at
    // home is dropped, which leaves 1 of KQkq in the first case. The square d6 is kept with a
    // white pawn on e5 but becomes 0 with the pawn on f5, which cannot capture there.
    const field_case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", 1, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 15, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1", 6, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b  - 0 1", 0, 0, 0, 0},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 15, SQUARE_D6, 0, 0},
        {"rnbqkbnr/ppp1pppp/8/3p1P2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 15, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 37 12", 0, 0, 37, 37},
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 1", 0, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - x", 0, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 150 1", 0, 0, 150, KEY_HISTORY_REACH},
        // A clock far beyond any number saturates, and only the reachable zero keys exist.
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999999 1", 0, 0, HALFMOVE_CLOCK_LIMIT,
         KEY_HISTORY_REACH},
    };
    for (const field_case &c : cases) {
        // Keys of earlier games are unknown after a set-up, so the entries in use must be zero.
        // The 0xEE fill makes an entry that was counted but not cleared show up in the loop below.
        std::memset(b.key_history, 0xEE, sizeof b.key_history);
        board_from_fen(&b, c.fen);
        EXPECT_EQ(b.castle_rights, c.castle_rights) << c.fen;
        EXPECT_EQ(b.ep_target, c.ep_target) << c.fen;
        EXPECT_EQ(b.halfmove_clock, c.halfmove_clock) << c.fen;
        EXPECT_EQ(b.key_history_size, c.history) << c.fen;
        for (int i = 0; i < b.key_history_size; ++i) {
            ASSERT_EQ(b.key_history[i], 0u) << c.fen << " entry " << i;
        }
        EXPECT_TRUE(test_board_consistent(&b)) << c.fen;
        char text[FEN_TEXT_SIZE];
        // A clock cut down to HALFMOVE_CLOCK_LIMIT must still leave a text that fits the buffer.
        EXPECT_TRUE(board_write_fen(&b, text, sizeof text)) << c.fen;
    }
}

TEST_F(FenTest, WriteNeedsTheFullBuffer) {
    board_from_fen(&b, start_fen);
    char text[FEN_TEXT_SIZE] = "untouched";
    // The size passed in decides, not the length of this text: the start position would fit in one
    // byte less, yet the call is refused and the buffer keeps its contents.
    EXPECT_FALSE(board_write_fen(&b, text, FEN_TEXT_SIZE - 1));
    EXPECT_STREQ(text, "untouched");
}

// The longest text the engine can write fits the buffer exactly, and nothing lands past it.
TEST_F(FenTest, LongestTextStaysInsideTheBuffer) {
    // No two empty squares are adjacent, so each rank takes 8 characters. With 7 slashes that is
    // 71, and the side, four rights, a square, a seven-digit clock and the move number bring the
    // text to 91.
    board_from_fen(
        &b, "1k1r1b1n/p1p1p1p1/1p1p1p1p/n1b1r1q1/1N1B1R1Q/P1P1P1P1/1P1P1P1P/K1R1B1N1 w - - 0 1");
    // These go in after the set-up because board_from_fen would not keep the rights: no rook
    // stands in a corner here.
    b.castle_rights = 15; // the widest fields, set by hand
    b.ep_target = SQUARE_E3;
    b.halfmove_clock = 9999999;
    char text[FEN_TEXT_SIZE + 8];
    std::memset(text, '#', sizeof text);
    ASSERT_TRUE(board_write_fen(&b, text, FEN_TEXT_SIZE));
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(FEN_TEXT_SIZE - 1));
    EXPECT_EQ(text[FEN_TEXT_SIZE], '#');
    // Ten digits are three more than the longest clock that fits, so the writer must report
    // failure and still leave the byte after the buffer alone.
    b.halfmove_clock = 2147483647;
    EXPECT_FALSE(board_write_fen(&b, text, FEN_TEXT_SIZE));
    EXPECT_EQ(text[FEN_TEXT_SIZE], '#');
}

struct bad_fen_case {
    const char *fen;
    // Zero-based index of the character the message must name, or the length of the text when it
    // ends too early; -1 marks a text that must be accepted.
    int position;
};
// In "4k4/..." the second 4 would make nine squares, so its own index 2 is reported. A rank of 7
// is one square short, which shows only at the slash after it, index 5. With White to move the
// en-passant rank must be 6, so "e3" fails at its digit, index 27.
const bad_fen_case bad_fen_cases[] = {
    {"4k3/9/8/8/8/8/8/4K3 w - - 0 1", 4},
    {"4k3/7/8/8/8/8/8/4K3 w - - 0 1", 5},
    {"4k4/8/8/8/8/8/8/4K3 w - - 0 1", 2},
    {"4k3/8/8", 7},
    {"", 0},
    {"4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", 27},
    {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", 20},
    {"4k3/8/8/8/8/8/8/4K3 wKQ - 0 1", 21},
    {"4k3/8/8/8/8/8/8/4K3 w KX - 0 1", 23},
    {"4k3/8/8/8/8/8/8/4K3 w - i6 0 1", 24},
    {"4k3/0/8/8/8/8/8/4K3 w - - 0 1", 4},
    {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", 19},
    {"4k3/8/8/8/8/8/8/4K3", 19},
    {"4k3/8/8/8/8/8/8/4K3 w Kk", 24},
    {"4k3/8/8/8/8/8/8/4K3 w - e", 25},
    {"4k3/8/8/8/8/8/8/4K3 b - e6 0 1", 25},
    {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", 19},
    {"4k3/8/8/8/8/8/8/4K3 w QK - 0 1", 23},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1\r", -1}, // accepted: the clock is read, the rest ignored
};

TEST_F(FenTest, BadTextIsFatalAtTheOffendingIndex) {
    // In this style the child runs the test program afresh up to the statement under test, so it
    // does not depend on threads of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bad_fen_case &c : bad_fen_cases) {
        if (c.position < 0) {
            board_from_fen(&b, c.fen);
            continue;
        }
        // The message is matched as a regular expression, hence the escaped parentheses. The
        // closing one matters: without it an expected 2 would also match a reported 27.
        const std::string message =
            "board_from_fen\\(\\): bad FEN \\(pos=" + std::to_string(c.position) + "\\)";
        EXPECT_EXIT(board_from_fen(&b, c.fen), ::testing::ExitedWithCode(1), message) << c.fen;
    }
}

TEST_F(FenTest, ImpossiblePositionsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // All of these parse as FEN, so the failure has to come from the later check in
    // board_init_list and carry its message.
    const char *fens[] = {
        "8/8/8/8/8/8/8/8 w - - 0 1",                   // no kings
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",              // pawn on the last rank
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",              // pawn on the first rank
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",       // nine black pawns
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",              // two white kings
        "4k3/8/8/8/NNNNNNNN/8/PPPPPPPP/4K3 w - - 0 1", // seventeen white men
        "NNNNNNNN/NNNNNNNN/8/8/8/8/8/k3K3 w - - 0 1",  // seventeen white pieces
        "4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1",             // the side not to move is in check
        "4k3/8/3N4/8/B7/8/8/4R2K b - - 0 1",           // three men give check
        "4k3/8/8/8/8/8/3ppp2/4K3 w - - 0 1",           // two pawns and ... only two checks
    };
    for (const char *fen : fens) {
        // This text must stay identical to the last entry of the list. If only one of them is
        // edited, the accepted position is expected to exit and the test fails.
        if (std::strcmp(fen, "4k3/8/8/8/8/8/3ppp2/4K3 w - - 0 1") == 0) {
            board_from_fen(&b, fen); // d2 and f2 check, e2 does not: accepted
            continue;
        }
        EXPECT_EXIT(board_from_fen(&b, fen), ::testing::ExitedWithCode(1),
                    "board_init_list\\(\\): illegal position")
            << fen;
    }
}

TEST_F(FenTest, DoubleCheckIsAccepted) {
    // The three-check position above without its bishop on a4: two checking men are still allowed.
    board_from_fen(&b, "4k3/8/3N4/8/8/8/8/4R2K b - - 0 1");
    EXPECT_TRUE(test_board_consistent(&b));
}

TEST_F(FenTest, TenBishopsWarnOncePerColour) {
    struct bishop_case {
        const char *fen;
        const char *output;
    };
    // Ten bishops of one colour bring the warning, nine do not. The position is set up either way,
    // and the exact comparison also catches a warning printed twice.
    const bishop_case cases[] = {
        {"BBBBBBBB/BB6/8/8/8/8/8/3k2K1 w - - 0 1", "illegal position!\n"},
        {"3K2k1/8/8/8/8/8/bb6/bbbbbbbb b - - 0 1", "illegal position!\n"},
        {"BBBBBBBB/B7/8/8/8/8/8/3k2K1 w - - 0 1", ""},
    };
    for (const bishop_case &c : cases) {
        ::testing::internal::CaptureStdout();
        board_from_fen(&b, c.fen);
        // Reading the output also ends the capture, which must happen before the next case starts
        // another.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.fen;
        EXPECT_TRUE(test_board_consistent(&b)) << c.fen;
    }
}

TEST_F(FenTest, PieceSquareSumsFollowTheTable) {
    pst_pair saved[12][64];
    std::memcpy(saved, piece_square_value, sizeof saved);
    for (int k = 0; k < 12; ++k) {
        for (int i = 0; i < 64; ++i) {
            // The opening value k * 64 + i differs for every entry, from 0 to 767, so a lookup
            // with a wrong kind or square changes the sum.
            piece_square_value[k][i] = {static_cast<int16_t>(k * 64 + i), static_cast<int16_t>(-i)};
        }
    }
    // The set-up reads the table while it adds up the men, so the table has to be filled first.
    board_from_fen(&b, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // White king e1 (kind 10, index 4), black king e8 (11, 60), white pawn e2 (0, 12).
    EXPECT_EQ(b.pst_opening, (10 * 64 + 4) + (11 * 64 + 60) + 12);
    // The sums are 644 + 764 + 12 = 1420 and -76. Black's king is added like White's, with no
    // change of sign.
    EXPECT_EQ(b.pst_endgame, -4 - 60 - 12);
    // The table is global and later tests use it. EXPECT does not leave the function, so this line
    // is reached even after a wrong sum; an ASSERT above it would skip the restore.
    std::memcpy(piece_square_value, saved, sizeof saved);
}

// What one set-up in a child process ended with: its exit status and what it wrote to
// standard error.
struct setup_outcome {
    // Exit status of the child, or -1 when there was no pipe or the child did not exit normally,
    // for example when a signal ended it.
    int status;
    std::string error;
};

// Sets the text up in a child; an accepted position must also be consistent and come back
// with the same key from the FEN it writes (status 0), else the child ends with status 3.
setup_outcome set_up_in_child(const std::string &fen) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return {-1, "no pipe"};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        // Sends the child's standard error into the pipe, so the parent can compare the fatal
        // message.
        dup2(pipe_ends[1], 2);
        static board set_up, again;
        board_from_fen(&set_up, fen.c_str());
        char text[FEN_TEXT_SIZE];
        const bool sound =
            test_board_consistent(&set_up) && board_write_fen(&set_up, text, sizeof text);
        if (sound) {
            board_from_fen(&again, text);
        }
        // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers, so output
        // buffered by the parent before the fork is not written twice.
        _exit(sound && again.position_key == set_up.position_key ? 0 : 3);
    }
    // The parent must give up its write end: read reports end of file only when no writer is left,
    // and the loop below would otherwise wait for ever.
    close(pipe_ends[1]);
    std::string error;
    char chunk[256];
    ssize_t got;
    while ((got = read(pipe_ends[0], chunk, sizeof chunk)) > 0) {
        error.append(chunk, static_cast<size_t>(got));
    }
    close(pipe_ends[0]);
    int wait_status = 0;
    // The wait comes after the pipe is drained. A child that filled the pipe would block in its
    // write and never exit if the parent waited first.
    waitpid(child, &wait_status, 0);
    return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, error};
}

// The whole of standard error must be one fatal message and nothing more, so a sanitizer report
// before or after it is not accepted.
bool is_setup_fatal_message(const std::string &error) {
    const std::string bad = "board_from_fen(): bad FEN (pos=";
    if (error == "board_init_list(): illegal position\n") {
        return true;
    }
    // At least three characters must follow the prefix: one digit, the parenthesis and the
    // newline. This rules out an empty number, which the digit test below would let through.
    if (error.compare(0, bad.size(), bad) != 0 || error.size() < bad.size() + 3) {
        return false;
    }
    const std::string number = error.substr(bad.size(), error.size() - bad.size() - 2);
    return number.find_first_not_of("0123456789") == std::string::npos &&
           error.compare(error.size() - 2, 2, ")\n") == 0;
}

// Seeded edits of sound FENs (characters replaced, inserted, deleted, the text cut short):
// each text either sets up a consistent position or ends the program with one of the two
// fatal messages and status 1; nothing else happens, also under the sanitizers.
TEST_F(FenTest, MangledTextIsSetUpSoundlyOrFatal) {
    const char *seeds[] = {
        start_fen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 37 12",
    };
    const char alphabet[] = "pnbrqkPNBRQK0123456789/ -wKQkqabcdefgh\r\t\x80\xff";
    // The fixed seed gives the same texts in every run. Adding or moving a draw changes all the
    // texts after it.
    std::mt19937 random(1409);
    int accepted = 0;
    int fatal = 0;
    for (int round = 0; round < 400; ++round) {
        std::string fen = seeds[round % 5];
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, so an insertion can append; replacing and
            // deleting check for that case. The + 1 also avoids a division by zero once the text
            // is empty.
            const size_t at = random() % (fen.size() + 1);
            // Digits half the time: a run of empty squares that overshoots its rank is the
            // edit most likely to reach past the playing area.
            const char c = random() % 2 == 0 ? static_cast<char>('0' + random() % 10)
                                             : alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 4) {
            case 0:
                if (at < fen.size()) {
                    fen[at] = c;
                }
                break;
            case 1:
                fen.insert(fen.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            case 2:
                if (at < fen.size()) {
                    fen.erase(at, 1);
                }
                break;
            default:
                // Cuts the text at a position no greater than its length, so it never pads;
                // position 0 leaves an empty text.
                fen.resize(at);
                break;
            }
        }
        const setup_outcome outcome = set_up_in_child(fen);
        if (outcome.status == 0 && outcome.error.empty()) {
            ++accepted;
        } else if (outcome.status == 1 && is_setup_fatal_message(outcome.error)) {
            ++fatal;
        } else {
            // Does not stop the loop, and prints the text so that the case can be repeated by
            // itself.
            ADD_FAILURE() << "[" << fen << "] status " << outcome.status << " wrote ["
                          << outcome.error << "]";
        }
    }
    // Guards against an empty success, where the edits led to only one of the two outcomes.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(fatal, 0);
}

} // namespace
