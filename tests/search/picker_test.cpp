/*
 * Tests the staged move pickers against an independent model of their rules. From a set of
 * positions a recursive walk visits every legal line to a fixed depth, and at each node the main
 * picker runs with random hash and killer moves, and the quiescence picker with and without quiet
 * checks. Each result is compared with the generator's legal moves, first as a set, then by order,
 * and the board must come out unchanged. Hand-picked positions at the end pin exact orders. All of
 * it uses one thread's killer and history rows, which must be filled before a picker starts.
 */
#include "search/picker.h"

#include "board/attack.h"
#include "board/evasion.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/order.h"
#include "support/position_setup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t THREAD = thread_cap - 1;

// ---- What the pickers should hand out, recomputed from the rules ----

int32_t expected_capture_value(move_code m, const board *b) {
    if (move_kind(m) == MOVE_KIND_EN_PASSANT) {
        return 5;
    }
    const piece_code victim = b->cell[move_to(m)];
    if (victim != PIECE_EMPTY) {
        return 6 * piece_ordinal[victim] - piece_ordinal[b->cell[move_from(m)]] + 5;
    }
    return piece_ordinal[move_promotion_piece(m)] - 5;
}

// Under-promotions and the captures or queen promotions that lose by exchange.
bool expected_bad(move_code m, const board *b) {
    if (move_kind(m) == MOVE_KIND_EN_PASSANT) {
        return false;
    }
    // The two bits above the 12 bits of origin and destination name the promotion piece, and 3 is
    // the queen. The other three are bad even when they capture.
    if (move_kind(m) == MOVE_KIND_PROMOTION && ((m >> 12) & 3) != 3) {
        return true;
    }
    // The exchange is worked out in two cases: a queen promotion onto an empty square, and a
    // capture by a piece worth more than its victim. A queen promotion that captures therefore
    // counts as good without an exchange, as does a capture of an equal or dearer piece.
    const piece_code victim = b->cell[move_to(m)];
    const bool queen_onto_empty = move_kind(m) == MOVE_KIND_PROMOTION && victim == PIECE_EMPTY;
    const bool dearer_attacker = move_kind(m) != MOVE_KIND_PROMOTION &&
                                 piece_value[victim] < piece_value[b->cell[move_from(m)]];
    return (queen_onto_empty || dearer_attacker) && see_of_move(m, b) < 0;
}

bool tactical(move_code m, const board *b) {
    // The top bit marks promotions and en passant, which are tactical even though their
    // destination may be empty. Castling does not carry it and counts as quiet.
    return (m & 0x8000) != 0 || b->cell[move_to(m)] != PIECE_EMPTY;
}

// Sorts a copy by move code, so two lists can be compared as sets while duplicates still show up
// as a difference.
std::vector<move_code> sorted_moves(std::vector<move_code> moves) {
    std::sort(moves.begin(), moves.end());
    return moves;
}

std::vector<move_code> list_moves(const move_list *list) {
    return std::vector<move_code>(list->moves, list->moves + list->count);
}

std::string texts(const std::vector<move_code> &moves) {
    std::string s;
    for (move_code m : moves) {
        s += test_move_text(m) + ' ';
    }
    return s;
}

struct handed_move {
    move_code move;
    int32_t stage;
    int32_t ratio;
};

std::vector<handed_move> run_main_picker(board *b, const check_record *checks, int32_t height,
                                         move_code hash) {
    move_picker picker;
    order_picker_start(&picker, b, checks, height, hash, THREAD);
    std::vector<handed_move> handed;
    for (move_code m; (m = order_picker_next(&picker, THREAD)) != MOVE_NONE;) {
        // Stage and ratio describe the move just handed out and must be read before the next call
        // overwrites them.
        handed.push_back({m, picker.stage, picker.history_ratio});
        // No chess position has more than 218 legal moves, so passing 300 means the picker is
        // repeating itself. Stopping here turns an endless loop into a failed comparison.
        if (handed.size() > 300) {
            break;
        }
    }
    // Asked again after its end, it keeps answering no move.
    EXPECT_EQ(order_picker_next(&picker, THREAD), MOVE_NONE);
    return handed;
}

// The quiescence picker takes no hash move, killers or thread, so its result depends on the
// position and the flag alone.
std::vector<move_code> run_qpicker(board *b, const check_record *checks, bool with_checks) {
    move_picker picker;
    order_qpicker_start(&picker, b, checks, with_checks);
    std::vector<move_code> handed;
    for (move_code m; (m = order_qpicker_next(&picker)) != MOVE_NONE;) {
        handed.push_back(m);
        if (handed.size() > 300) {
            break;
        }
    }
    EXPECT_EQ(order_qpicker_next(&picker), MOVE_NONE);
    return handed;
}

// ---- The walk ----

struct walk_state {
    // The fixed seed makes every run draw the same hash moves, killers and history, so a failure
    // can be repeated.
    std::mt19937 random{20240611};
    // Must hold at least one move before the walk starts, because candidate() takes a remainder by
    // its size.
    std::vector<move_code> foreign; // moves of other positions
    int64_t nodes = 0;
    int64_t checked_nodes = 0;
};

// MOVE_NONE as a move_code, so that both arms of the conditional expressions have the same type.
constexpr move_code NO_MOVE = MOVE_NONE;

// A code of the form the generators make: a move of normal kind carries no promotion piece.
move_code well_formed(uint32_t bits) {
    const move_code m = static_cast<move_code>(bits);
    return move_kind(m) == MOVE_KIND_NORMAL ? static_cast<move_code>(m & 0x0FFF) : m;
}

// A hash move or killer candidate: none, a legal move, a pseudo-legal move that leaves the king
// attacked, a move of another position, or any well-formed code.
move_code candidate(walk_state *w, const std::vector<move_code> &legal,
                    const std::vector<move_code> &unsafe) {
    // Legal moves get two of the six draws, so about a third of the candidates are playable. Most
    // of the rest must be rejected by the picker itself, or they would appear as extra moves in
    // the comparison.
    switch (w->random() % 6) {
    case 0:
        return MOVE_NONE;
    case 1:
    case 2:
        return legal.empty() ? NO_MOVE : legal[w->random() % legal.size()];
    case 3:
        return unsafe.empty() ? NO_MOVE : unsafe[w->random() % unsafe.size()];
    case 4:
        return w->foreign[w->random() % w->foreign.size()];
    default:
        return well_formed(w->random());
    }
}

void check_main_picker(board *b, const check_record *checks, const std::vector<move_code> &legal,
                       const std::vector<move_code> &unsafe, walk_state *w) {
    // Any height will do, since the killers are written to that same height before the picker
    // reads them.
    const int32_t height = static_cast<int32_t>(w->random() % HEIGHT_LIMIT);
    const move_code hash = candidate(w, legal, unsafe);
    move_code k0 = candidate(w, legal, unsafe);
    move_code k1 = candidate(w, legal, unsafe);
    // In about a quarter of the nodes the first killer repeats the hash move, to show that such a
    // move is handed out once and not again in the killer stage.
    if (w->random() % 4 == 0) {
        k0 = hash;
    }
    if (k1 == k0) {
        k1 = MOVE_NONE; // the two killer slots never hold one move twice
    }
    killer_moves[THREAD][height][0] = k0;
    killer_moves[THREAD][height][1] = k1;

    const std::vector<handed_move> handed = run_main_picker(b, checks, height, hash);
    std::vector<move_code> moves;
    for (const handed_move &h : handed) {
        moves.push_back(h.move);
    }
    // Equal sorted lists mean that every legal move came out once, with none missing, repeated or
    // illegal. The order checks below rely on this, so the function ends here on a mismatch.
    ASSERT_EQ(sorted_moves(moves), sorted_moves(legal))
        << "handed " << texts(moves) << "\nlegal  " << texts(legal) << "\nhash "
        << test_move_text(hash) << " killers " << test_move_text(k0) << " " << test_move_text(k1);

    // Moves of the quiet stage carry their own hit ratio. Moves of any other stage, a quiet hash
    // move or killer included, carry the full scale.
    for (size_t i = 0; i < handed.size(); i++) {
        const handed_move &h = handed[i];
        const int32_t ratio =
            h.stage == STAGE_QUIETS ? history_ratio_of(h.move, b, THREAD) : HISTORY_RATIO_SCALE;
        ASSERT_EQ(h.ratio, ratio) << test_move_text(h.move);
    }

    // In check there are no separate stages for captures, killers and quiets: scores must simply
    // not rise from one move to the next, and the hash move leads because its score is the
    // highest. The stage is checked from the second move on, since the first may come from the
    // hash stage.
    if (checks->checker_count != 0) {
        // Evasions by ordering value, hash move first.
        for (size_t i = 1; i < handed.size(); i++) {
            ASSERT_GE(order_move_score(handed[i - 1].move, b, height, hash, THREAD),
                      order_move_score(handed[i].move, b, height, hash, THREAD))
                << texts(moves);
            ASSERT_EQ(handed[i].stage, STAGE_EVASIONS);
        }
        return;
    }
    // Hash, good captures by value, killers, quiets by history, bad captures by value.
    auto band = [&](move_code m) {
        if (m == hash) {
            return 0;
        }
        if (tactical(m, b)) {
            return expected_bad(m, b) ? 5 : 1;
        }
        return m == k0 ? 2 : m == k1 ? 3 : 4;
    };
    // Values of tactical and quiet moves are on different scales, so keys are comparable only
    // within one band.
    auto key = [&](move_code m) {
        return tactical(m, b) ? expected_capture_value(m, b)
                              : history_score[THREAD][order_history_index(m, b)];
    };
    for (size_t i = 1; i < moves.size(); i++) {
        const int32_t before = band(moves[i - 1]);
        const int32_t now = band(moves[i]);
        ASSERT_LE(before, now) << texts(moves);
        // Bands 0, 2 and 3 hold at most one move each, so there is nothing to order inside them.
        if (before == now && (now == 1 || now == 4 || now == 5)) {
            ASSERT_GE(key(moves[i - 1]), key(moves[i])) << texts(moves);
        }
    }
}

void check_qpickers(board *b, const check_record *checks, const std::vector<move_code> &legal) {
    for (const bool with_checks : {false, true}) {
        const std::vector<move_code> handed = run_qpicker(b, checks, with_checks);
        std::vector<move_code> expected;
        // In check the flag makes no difference: every legal evasion is expected, losing captures
        // and under-promotions included.
        if (checks->checker_count != 0) {
            expected = legal;
        } else {
            for (move_code m : legal) {
                // Out of check a tactical move is expected unless it is bad. A quiet move needs
                // three things: the flag set, a check given, and an exchange on its destination
                // that does not lose.
                if (tactical(m, b)
                        ? !expected_bad(m, b)
                        : with_checks && legal_gives_check(m, b) && see_of_move(m, b) >= 0) {
                    expected.push_back(m);
                }
            }
        }
        ASSERT_EQ(sorted_moves(handed), sorted_moves(expected))
            << (with_checks ? "with checks" : "captures") << "\nhanded   " << texts(handed)
            << "\nexpected " << texts(expected);
        // Tactical moves by capture value first (quiet evasions after them), then the checks.
        for (size_t i = 1; i < handed.size(); i++) {
            const bool t0 = tactical(handed[i - 1], b);
            const bool t1 = tactical(handed[i], b);
            // Fails when a tactical move follows a quiet one.
            ASSERT_TRUE(t0 || !t1) << texts(handed);
            if (t0 && t1) {
                ASSERT_GE(expected_capture_value(handed[i - 1], b),
                          expected_capture_value(handed[i], b))
                    << texts(handed);
            }
        }
    }
}

// Everything but the key-history slots past the end, which a move made and unmade rewrites.
bool same_position(const board *a, const board *b) {
    return std::memcmp(a, b, offsetof(board, key_history)) == 0 &&
           std::memcmp(a->key_history, b->key_history,
                       sizeof(zobrist_key) * static_cast<size_t>(a->key_history_size)) == 0;
}

void check_node(board *b, walk_state *w) {
    move_list list;
    movegen_legal_moves(&list, b);
    const std::vector<move_code> legal = list_moves(&list);
    check_record checks;
    attack_find_checkers(&checks, b);
    move_list pseudo;
    if (checks.checker_count == 0) {
        movegen_pseudo_moves(&pseudo, b);
    } else {
        movegen_pseudo_evasions(&pseudo, b, &checks);
        w->checked_nodes++;
    }
    // Pseudo-legal moves that are not legal leave the king attacked. They look right on the board,
    // which makes them the hardest hash moves and killers for a picker to refuse.
    std::vector<move_code> unsafe;
    for (int32_t i = 0; i < pseudo.count; i++) {
        if (!movelist_contains(&list, pseudo.moves[i])) {
            unsafe.push_back(pseudo.moves[i]);
        }
    }
    // One static copy is enough for the whole recursion, because it is filled and compared within
    // this call, before walk() goes deeper.
    static board before;
    before = *b;
    check_main_picker(b, &checks, legal, unsafe, w);
    check_qpickers(b, &checks, legal);
    ASSERT_TRUE(same_position(&before, b)) << "a picker changed the board";
    w->nodes++;
    // Adds one move from this node to the pool for later nodes, where it will often not fit the
    // board. A node without legal moves adds MOVE_NONE.
    w->foreign.push_back(legal.empty() ? NO_MOVE : legal[w->random() % legal.size()]);
}

// Checks the node itself and then every position one legal move further, down to depth 0, which is
// checked but not expanded. From the starting position depth 3 visits 1 + 20 + 400 + 8902 = 9323
// nodes.
void walk(board *b, int32_t depth, walk_state *w) {
    check_node(b, w);
    // A failed ASSERT leaves just the function it stands in, so each level has to look for the
    // failure itself to stop the walk.
    if (::testing::Test::HasFatalFailure() || depth == 0) {
        return;
    }
    move_list list;
    movegen_legal_moves(&list, b);
    for (int32_t i = 0; i < list.count; i++) {
        undo_record undo;
        makemove_apply(b, list.moves[i], &undo);
        walk(b, depth - 1, w);
        // The move is taken back before the failure is looked at, so the board is restored on
        // every way out of the loop.
        makemove_revert(b, list.moves[i], &undo);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

struct walk_case {
    const char *fen;
    int32_t depth;
};

constexpr walk_case walk_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 2},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 2},
    // In check: answers that promote, block by promoting, or take en passant.
    {"3rk3/2P5/8/8/8/8/8/3K4 w - - 0 1", 3},
    {"r6K/2P5/8/8/8/8/8/7k w - - 0 1", 3},
    {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 3},
    {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 3},
};

// Every legal move exactly once from the main picker, whatever hash move and killers it is
// given; the quiescence pickers hand out exactly the legal moves their rules select.
TEST(PickerTest, HandOutTheLegalMovesAtEveryNodeOfWalks) {
    static board b;
    walk_state w;
    // History that is not flat, so the quiet stage has an order to keep.
    order_thread_reset(THREAD);
    // About two thirds of the scores are zero, so the quiet stage meets both ties and clear
    // differences. Scores stay below 16384, where halving sets in. Tries are at least 1, so the
    // ratio has no zero divisor, and hits lie between 1 and tries, so the ratio cannot exceed the
    // full scale.
    for (int32_t i = 0; i < HISTORY_SIZE; i++) {
        history_score[THREAD][i] =
            static_cast<uint16_t>(w.random() % 3 == 0 ? w.random() % 16384 : 0);
        history_tries[THREAD][i] = static_cast<uint16_t>(1 + w.random() % 16383);
        history_hits[THREAD][i] = static_cast<uint16_t>(1 + w.random() % history_tries[THREAD][i]);
    }
    // Fills the pool of foreign moves before the first walk, from all the positions, so even the
    // first node can draw a move that belongs elsewhere.
    for (const walk_case &c : walk_cases) {
        test_board_from_fen(&b, c.fen);
        move_list list;
        movegen_pseudo_moves(&list, &b);
        for (int32_t i = 0; i < list.count; i++) {
            w.foreign.push_back(list.moves[i]);
        }
    }
    for (const walk_case &c : walk_cases) {
        SCOPED_TRACE(c.fen);
        test_board_from_fen(&b, c.fen);
        walk(&b, c.depth, &w);
        if (HasFatalFailure()) {
            return;
        }
    }
    // Guards the test itself: without enough nodes in check, the evasion branches above would pass
    // untested.
    EXPECT_GT(w.checked_nodes, 100);
}

// ---- The order on chosen positions ----

std::vector<std::string> main_order(const char *fen, const char *hash, const char *k0,
                                    const char *k1,
                                    std::initializer_list<std::pair<const char *, int>> history) {
    static board b;
    test_board_from_fen(&b, fen);
    order_thread_reset(THREAD);
    for (const auto &h : history) {
        const move_code m = test_legal_move(&b, h.first);
        history_score[THREAD][order_history_index(m, &b)] = static_cast<uint16_t>(h.second);
    }
    killer_moves[THREAD][3][0] = k0 ? test_legal_move(&b, k0) : NO_MOVE;
    killer_moves[THREAD][3][1] = k1 ? test_legal_move(&b, k1) : NO_MOVE;
    check_record checks;
    attack_find_checkers(&checks, &b);
    std::vector<std::string> order;
    for (const handed_move &h :
         run_main_picker(&b, &checks, 3, hash ? test_legal_move(&b, hash) : NO_MOVE)) {
        order.push_back(test_move_text(h.move));
    }
    return order;
}

TEST(PickerTest, MainOrder) {
    // Pawn takes defended knight and pawn takes pawn are good; knight and queen taking the
    // defended pawn lose and come after every quiet move.
    const std::vector<std::string> order =
        main_order("4k3/8/2p3p1/3p1n2/4P3/2N5/8/3QK2R w K - 0 1", "h1h3", "e1g1", "c3a4",
                   {{"d1d3", 1000}, {"e4e5", 500}, {"h1h3", 2000}});
    // The hash move leads and its history of 2000 does not bring it out a second time. Taking the
    // knight is worth 11 and taking the pawn 5, then come the two killers, then the quiet moves
    // with history 1000 and 500.
    const std::vector<std::string> head = {"h1h3", "e4f5", "e4d5", "e1g1", "c3a4", "d1d3", "e4e5"};
    ASSERT_GT(order.size(), head.size() + 2);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 7), head);
    // Both captures lose on the guarded d5, so their capture value decides: 0 - 1 + 5 = 4 for the
    // knight comes before 0 - 4 + 5 = 1 for the queen.
    EXPECT_EQ(order[order.size() - 2], "c3d5");
    EXPECT_EQ(order[order.size() - 1], "d1d5");

    // A capturing queen promotion is good; the quiet one onto an attacked square and the
    // under-promotions are deferred, in capture-value order.
    const std::vector<std::string> promotions =
        main_order("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, nullptr, nullptr, {});
    // Five quiet king moves come between, in generation order.
    const std::vector<std::string> deferred = {"a7b8n", "a7b8r", "a7b8b", "a7a8q",
                                               "a7a8r", "a7a8b", "a7a8n"};
    // One good promotion, five king moves and seven deferred promotions make 13. Among the
    // deferred, the three that capture the rook tie at 23, and those onto a8 follow with -1, -2,
    // -3 and -4 for queen, rook, bishop and knight.
    ASSERT_EQ(promotions.size(), 1 + 5 + deferred.size());
    EXPECT_EQ(promotions.front(), "a7b8q");
    EXPECT_EQ(std::vector<std::string>(promotions.end() - 7, promotions.end()), deferred);
}

// The rook on d8 gives check along the d-file. As the hash move the under-promotion comes first,
// although its own score would put it last; the capturing queen promotion follows, and the killer
// lifts d1e2 above the other king moves.
TEST(PickerTest, InCheckHashFirstThenByValue) {
    const std::vector<std::string> order =
        main_order("3rk3/2P5/8/8/8/8/8/3K4 w - - 0 1", "c7d8n", "d1e2", nullptr, {});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order[0], "c7d8n");
    EXPECT_EQ(order[1], "c7d8q");
    EXPECT_EQ(order[2], "d1e2"); // the killer among the king moves
}

TEST(PickerTest, QuiescenceDropsLosingChecksAndUnderPromotions) {
    static board b;
    check_record checks;
    const auto qs = [&](const char *fen, bool with_checks) {
        test_board_from_fen(&b, fen);
        // The checkers must be found anew for each position, as the picker chooses between
        // evasions and captures by them.
        attack_find_checkers(&checks, &b);
        std::vector<std::string> order;
        for (move_code m : run_qpicker(&b, &checks, with_checks)) {
            order.push_back(test_move_text(m));
        }
        return order;
    };
    using texts_t = std::vector<std::string>;
    // The rook's check on b8 loses it to the rook on a8, so nothing is left. Without that black
    // rook the same check is kept, and with the flag off it is not tried.
    EXPECT_EQ(qs("r3k3/8/8/8/8/8/8/1R2K3 w - - 0 1", true), texts_t{});
    EXPECT_EQ(qs("4k3/8/8/8/8/8/8/1R2K3 w - - 0 1", true), texts_t{"b1b8"});
    EXPECT_EQ(qs("4k3/8/8/8/8/8/8/1R2K3 w - - 0 1", false), texts_t{});
    // Taking on b8 with a queen is good. Promoting on a8 loses the queen to the rook on b8, and
    // the under-promotions are dropped even with checks allowed.
    EXPECT_EQ(qs("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", true), texts_t{"a7b8q"});
    // In check every evasion is an answer, under-promotions included.
    EXPECT_EQ(qs("3rk3/2P5/8/8/8/8/8/3K4 w - - 0 1", false).size(), 8u);
}

} // namespace
