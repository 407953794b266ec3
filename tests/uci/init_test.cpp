// The deferred set-up and "setoption", driven in-process through the command handler.
#include "uci/init.h"

#include "board/evasion.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "eval/weights.h"
#include "platform/options.h"
#include "search/records.h"
#include "support/fed_input.h"
#include "support/position_setup.h"
#include "uci/loop.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// Puts the process-wide engine state back to the moment before the deferred set-up, because the
// tests in one process share these globals. With engine_ready false the next command that needs
// the set-up runs it again, and with no search running or result held the handler does not drop
// state-changing lines as busy.
void engine_idle_before_set_up() {
    option_load_defaults();
    test_board_tables_ready();
    engine_ready = false;
    search_running = false;
    result_withheld = false;
    stop_awaited = false;
    active_threads = 1;
}

// Each uci_handle_line call takes one line from the fed input, so count must equal the number of
// newlines in text; with a lower count the rest would be read by a later call.
void handle_lines(fed_input *input, const std::string &text, int count) {
    fed_input_send(input, text);
    for (int i = 0; i < count; i++) {
        uci_handle_line();
    }
}

TEST(LateInit, ThreadCountTakesEffectAtTheSetUpAndOnEveryChange) {
    engine_idle_before_set_up();
    fed_input input;
    fed_input_open(&input);
    testing::internal::CaptureStdout();
    // Before the set-up the value is only stored.
    handle_lines(&input, "setoption name Number of Threads value 3\n", 1);
    EXPECT_FALSE(engine_ready);
    EXPECT_EQ(active_threads, 1);
    handle_lines(&input, "isready\n", 1);
    EXPECT_TRUE(engine_ready);
    // On a build capped at 2 threads the stored 3 becomes 2; with a cap of 3 or more it stays 3.
    EXPECT_EQ(active_threads, thread_cap < 3 ? thread_cap : 3);

    struct thread_case {
        const char *value;
        int32_t threads;
    };
    // Never below one search thread, never above what the build runs.
    const thread_case cases[] = {
        {"2", thread_cap < 2 ? thread_cap : 2},
        {"0", 1},
        {"-7", 1},
        {"junk", 1},
        {"99", thread_cap},
        {"99999999999999999999", thread_cap},
        {"1", 1},
    };
    // The set-up has run by now, so each value must show in active_threads as soon as its line is
    // handled.
    for (const thread_case &c : cases) {
        handle_lines(&input,
                     std::string("setoption name number of threads value ") + c.value + "\n", 1);
        EXPECT_EQ(active_threads, c.threads) << c.value;
    }
    // A second "isready" does not run the set-up again.
    handle_lines(&input, "setoption name Number of Threads value 1\nisready\n", 2);
    // One reply belongs to the first "isready" and one to the last. The capture covers the whole
    // test, so this also proves that no "setoption" line printed anything.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\nreadyok\n");
    fed_input_close(&input);
}

TEST(LateInit, PositionRunsTheSetUpButSetoptionNeverDoes) {
    engine_idle_before_set_up();
    fed_input input;
    fed_input_open(&input);
    handle_lines(&input, "setoption name Hash value 64\nsetoption name x value y\n", 2);
    EXPECT_FALSE(engine_ready);
    handle_lines(&input, "position startpos\n", 1);
    EXPECT_TRUE(engine_ready);
    fed_input_close(&input);
}

// Each weight group, set after the deferred set-up, reaches the weight the evaluation uses.
struct weight_case {
    const char *option;
    // Points at the live global, so reading through it after a command gives the value then in
    // use.
    const int32_t *weight;
    int32_t expected; // for the value 300
};

// An option is listed once for each weight checked, so "Pawn Structure" and "King Safety" appear
// twice. For 300 the scaled weights become 300 * 256 / 100 = 768, the bonuses and the penalty end
// at 100, and the margins take 300 unchanged.
const weight_case weight_cases[] = {
    {"Material", &material_weight, 768},
    {"Pawn Structure", &pawn_structure_weight, 768},
    {"Pawn Structure", &pst_pawn_weight, 768},
    {"Piece Square Activity", &pst_activity_weight, 768},
    {"King Safety", &pst_king_weight, 768},
    {"King Safety", &king_safety_weight, 768},
    {"Piece Activity", &piece_activity_weight, 768},
    {"Passed Pawns", &passed_pawn_weight, 768},
    {"Quon Exchange Bonus", &exchange_bonus, 100},
    {"Quon King Pawn Endgame Bonus", &king_pawn_endgame_bonus, 100},
    {"Quon Rook Pawn Endgame Penalty", &rook_pawn_endgame_penalty, 100},
    {"Quon Lazy Eval Margin", &lazy_eval_margin, 300},
    {"Quon Lazy Eval Mobility Margin", &lazy_mobility_margin, 300},
};

TEST(LateInit, SetoptionOfEachWeightGroupChangesTheWeightInUse) {
    engine_idle_before_set_up();
    fed_input input;
    fed_input_open(&input);
    handle_lines(&input, "position startpos\n", 1);
    ASSERT_TRUE(engine_ready);
    for (const weight_case &c : weight_cases) {
        const int32_t before = *c.weight;
        handle_lines(&input, std::string("setoption name ") + c.option + " value 300\n", 1);
        EXPECT_EQ(*c.weight, c.expected) << c.option;
        // Text that is no number must replace the 300 rather than leave it standing; which value
        // it gives is left open.
        handle_lines(&input, std::string("setoption name ") + c.option + " value junk\n", 1);
        EXPECT_NE(*c.weight, c.expected) << c.option;
        // The reloaded defaults reach the weights through the handler, so a "setoption" is sent
        // after them. Its unknown name changes no option itself.
        option_load_defaults();
        handle_lines(&input, "setoption name nothing value 0\n", 1);
        EXPECT_EQ(*c.weight, before) << c.option;
    }
    fed_input_close(&input);
}

// Gives the reference score: the board is built from the FEN under the current weights, so nothing
// in it dates from earlier ones. The static board is overwritten by each call.
int32_t evaluate_afresh(const char *fen, int32_t thread) {
    static board fresh;
    board_from_fen(&fresh, fen);
    return eval_position(&fresh, -30000, 30000, thread);
}

// After a weight change the current position evaluates as the same position set up afresh, on
// every thread (no pawn or material entry of the old weights survives), and back again; moves
// made on it keep its piece-square sums equal to the recomputed ones.
TEST(LateInit, WeightChangesReachTheCurrentPositionAndEveryThreadsTables) {
    engine_idle_before_set_up();
    fed_input input;
    fed_input_open(&input);
    handle_lines(&input, "setoption name Number of Threads value 2\n", 1);
    const char *fen = "r2q1rk1/1b2bppp/p3pn2/1p6/3P4/P1NB1N2/1P3PPP/R2Q1RK1 w - - 0 1";
    handle_lines(&input, std::string("position fen ") + fen + "\n", 1);
    ASSERT_TRUE(engine_ready);
    board *root = &current_request.root_board;
    // This is 1 with two active threads. On a build capped at one thread it is 0, and the checks
    // on it repeat those on thread 0.
    const int32_t last_thread = active_threads - 1;
    const char *options[] = {"Material", "Pawn Structure", "Piece Square Activity", "King Safety",
                             "Quon Exchange Bonus"};
    for (const char *option : options) {
        // These two evaluations also fill both threads' tables under the old weights; without them
        // a stale entry could not show after the change.
        const int32_t before = eval_position(root, -30000, 30000, 0);
        EXPECT_EQ(eval_position(root, -30000, 30000, last_thread), before) << option;
        handle_lines(&input, std::string("setoption name ") + option + " value 300\n", 1);
        const int32_t changed = evaluate_afresh(fen, 0);
        EXPECT_EQ(eval_position(root, -30000, 30000, 0), changed) << option;
        EXPECT_EQ(eval_position(root, -30000, 30000, last_thread), changed) << option;
        // The board carries running sums that moves update, so a weight change has to rebuild them
        // in the position already set up.
        EXPECT_EQ(root->pst_opening, board_pst_opening_total(root)) << option;
        EXPECT_EQ(root->pst_endgame, board_pst_endgame_total(root)) << option;
        move_list moves;
        movegen_legal_moves(&moves, root);
        for (int32_t i = 0; i < moves.count; ++i) {
            undo_record undo;
            makemove_apply(root, moves.moves[i], &undo);
            EXPECT_EQ(root->pst_opening, board_pst_opening_total(root)) << option;
            EXPECT_EQ(root->pst_endgame, board_pst_endgame_total(root)) << option;
            // The list was generated for the root position, so each move is taken back with its
            // own undo record before the next is tried.
            makemove_revert(root, moves.moves[i], &undo);
        }
        // The value 100 has to bring back the score from before the change, which also lets the
        // next option start from the same weights.
        handle_lines(&input, std::string("setoption name ") + option + " value 100\n", 1);
        EXPECT_EQ(eval_position(root, -30000, 30000, 0), before) << option;
        EXPECT_EQ(eval_position(root, -30000, 30000, last_thread), before) << option;
    }
    handle_lines(&input, "setoption name Number of Threads value 1\n", 1);
    fed_input_close(&input);
}

} // namespace
