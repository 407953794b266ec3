/*
 * Pins the numbers that order moves in the search and the per-thread tables behind them. A move's
 * score places it in a band: hash move, good captures and promotions, killers, quiet moves by
 * history, then losing captures and under-promotions. The update tests then feed quiet moves in
 * and read the killer, history, hit and try tables directly, checking growth, halving and resets.
 * Those tables are global and indexed by thread, so each test resets the rows it uses before
 * relying on them.
 */
#include "search/order.h"

#include "board/evasion.h"
#include "board/move.h"
#include "support/position_setup.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t THREAD = thread_cap - 1; // a worker's row, so no test leans on row 0
// Must stay at least two below HEIGHT_LIMIT, because the reward test also reads the killers at
// HEIGHT + 1.
constexpr int32_t HEIGHT = 7;

struct score_case {
    const char *fen;
    const char *move;
    const char *hash;    // or nullptr
    const char *killer0; // killer slots of the height, or nullptr
    const char *killer1;
    // The bands do not overlap: 32766 for the hash move, about 4000 for good tactical moves, 4 and
    // 2 for the killers, -24000 plus history for quiet moves, and about -28000 for bad tactical
    // moves.
    int32_t value;
};

// The pawn on c6 guards d5, so the queen is lost for a pawn: the same move is a bad capture on its
// own and comes first as the hash move.
constexpr const char *queen_takes_defended_pawn = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1";
constexpr const char *castling = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
constexpr const char *promotions = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";

// A capture is worth 6 * victim - attacker + 5, with pawn 0, knight 1, bishop 2, rook 3, queen 4
// and king 5. Pawn takes queen is 24 - 0 + 5 = 29, so 4029; queen takes defended pawn is 0 - 4 + 5
// = 1, so 1 - 28000. A promotion onto an empty square is worth the new piece minus 5: -1 for a
// queen, -4 for a knight.
constexpr score_case score_cases[] = {
    // The hash move comes first whatever else it is.
    {queen_takes_defended_pawn, "d1d5", nullptr, nullptr, nullptr, 1 - 28000},
    {queen_takes_defended_pawn, "d1d5", "d1d5", nullptr, nullptr, 32766},
    {castling, "e1g1", "e1g1", "e1g1", nullptr, 32766},
    // Castling is quiet.
    {castling, "e1g1", nullptr, nullptr, nullptr, -24000},
    {castling, "e1g1", nullptr, "e1g1", "h1h5", 4},
    {castling, "e1g1", nullptr, "h1h5", "e1g1", 2},
    {castling, "h1h5", "e1g1", "h1h5", "e1g1", 4},
    // Captures by victim first, then the cheaper attacker.
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", nullptr, nullptr, nullptr, 4029},
    {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", nullptr, nullptr, nullptr, 4000},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", nullptr, nullptr, nullptr, 4005},
    {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", nullptr, nullptr, nullptr, 4005},
    // An equal victim needs no exchange; a dearer attacker is good only if it does not lose.
    {"4k3/8/2p5/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", nullptr, nullptr, nullptr, 4016},
    {"4k3/8/2p5/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", nullptr, nullptr, nullptr, 8 - 28000},
    {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", nullptr, nullptr, nullptr, 4008},
    {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", nullptr, nullptr, nullptr, 4011},
    {"4k3/8/8/3q4/8/8/3R4/4K3 b - - 0 1", "d5d2", nullptr, nullptr, nullptr, 19 - 28000},
    // Promotions: under-promotions always last, a queen by its capture or its exchange.
    {promotions, "a7b8n", nullptr, nullptr, nullptr, 23 - 28000},
    {promotions, "a7b8r", nullptr, nullptr, nullptr, 23 - 28000},
    {promotions, "a7b8q", nullptr, nullptr, nullptr, 4023},
    {promotions, "a7a8q", nullptr, nullptr, nullptr, -1 - 28000},
    {promotions, "a7a8n", nullptr, nullptr, nullptr, -4 - 28000},
    {promotions, "a7a8b", nullptr, nullptr, nullptr, -3 - 28000},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", nullptr, nullptr, nullptr, 3999},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", nullptr, nullptr, nullptr, -2 - 28000},
};

// Reads the text against the board it is given, so the position must be set up before the hash
// move and killers are parsed. A null text stands for an empty slot.
move_code parsed(board *b, const char *text) {
    return text == nullptr ? move_code{MOVE_NONE} : move_parse_text(text, b);
}

TEST(OrderTest, MoveScores) {
    static board b;
    for (const score_case &c : score_cases) {
        test_board_from_fen(&b, c.fen);
        order_thread_reset(THREAD);
        const move_code move = test_legal_move(&b, c.move);
        ASSERT_NE(move, MOVE_NONE) << c.fen << " " << c.move;
        // Both slots are written for every row, null ones as MOVE_NONE, so killers of the previous
        // row cannot raise this row's score.
        killer_moves[THREAD][HEIGHT][0] = parsed(&b, c.killer0);
        killer_moves[THREAD][HEIGHT][1] = parsed(&b, c.killer1);
        EXPECT_EQ(order_move_score(move, &b, HEIGHT, parsed(&b, c.hash), THREAD), c.value)
            << c.fen << " " << c.move;
    }
}

TEST(OrderTest, QuietMovesByHistoryAndStableAfterReset) {
    static board b;
    test_board_from_fen(&b, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    order_thread_reset(THREAD);
    move_list list;
    movegen_legal_moves(&list, &b);
    // Sorting rearranges the list in place, so the generated order has to be copied first.
    const move_list generated = list;
    order_score_list(&list, &b, HEIGHT, MOVE_NONE, THREAD);
    movelist_sort(&list);
    // Every quiet move scores -24000, so the quiet ones keep generation order.
    std::vector<move_code> quiet_sorted, quiet_generated;
    // One index serves both lists, since sorting changes the order but not the count. Collecting
    // the quiet moves of each gives two sequences that are equal only if equal scores kept their
    // order.
    for (int32_t i = 0; i < list.count; i++) {
        if (order_move_is_quiet(list.moves[i], &b)) {
            EXPECT_EQ(list.values[i], -24000);
            quiet_sorted.push_back(list.moves[i]);
        }
        if (order_move_is_quiet(generated.moves[i], &b)) {
            quiet_generated.push_back(generated.moves[i]);
        }
    }
    EXPECT_EQ(quiet_sorted, quiet_generated);
    // A history credit lifts one quiet move above the others, still below the killers.
    const move_code move = test_legal_move(&b, "a2a3");
    history_score[THREAD][order_history_index(move, &b)] = 5000;
    EXPECT_EQ(order_move_score(move, &b, HEIGHT, MOVE_NONE, THREAD), 5000 - 24000);
    // The index is the moving piece's kind times 64 plus the destination square. Here 16 is a3,
    // counting from a1 as 0; the origin a2 would have given 8.
    EXPECT_EQ(order_history_index(move, &b), KIND_WHITE_PAWN * 64 + 16);
}

// The rows of every thread, to compare before and after an update.
struct rows {
    move_code killers[HEIGHT_LIMIT][2];
    uint16_t score[HISTORY_SIZE], hits[HISTORY_SIZE], tries[HISTORY_SIZE];
};

// The sizes come from the destination members, so each member of rows must keep the shape of one
// thread's row in its global table.
void take_rows(rows *r, int32_t thread) {
    std::memcpy(r->killers, killer_moves[thread], sizeof r->killers);
    std::memcpy(r->score, history_score[thread], sizeof r->score);
    std::memcpy(r->hits, history_hits[thread], sizeof r->hits);
    std::memcpy(r->tries, history_tries[thread], sizeof r->tries);
}

// Compares raw bytes, so both arguments must have been filled by take_rows first.
bool same_rows(const rows *a, const rows *b) {
    return std::memcmp(a, b, sizeof *a) == 0;
}

// The castling position with fresh rows, and its two quiet moves the updates use.
class OrderUpdateTest : public ::testing::Test {
  protected:
    // The board comes first, because both moves are looked up in it.
    void SetUp() override {
        test_board_from_fen(&b, castling);
        order_thread_reset(THREAD);
        castle = test_legal_move(&b, "e1g1");
        rook = test_legal_move(&b, "h1h5");
    }
    board b; // the fixture lives on the heap
    move_code castle = MOVE_NONE;
    move_code rook = MOVE_NONE;
};

// A reward adds the square of the depth to the move's history, and a move that is not already the
// first killer pushes that one into the second slot. The rook move is rewarded at depths 4 and 5,
// which gives 16 + 25 = 41.
TEST_F(OrderUpdateTest, RewardShiftsKillersAndAddsHistory) {
    // Points into the live table, so the checks below see each update without fetching the row
    // again.
    const move_code *k = killer_moves[THREAD][HEIGHT];
    order_reward_quiet_move(castle, &b, 3, HEIGHT, THREAD);
    EXPECT_EQ(k[0], castle);
    EXPECT_EQ(k[1], MOVE_NONE);
    order_reward_quiet_move(rook, &b, 4, HEIGHT, THREAD);
    EXPECT_EQ(k[0], rook);
    EXPECT_EQ(k[1], castle);
    // The newer killer again: killers stay, the history still grows.
    order_reward_quiet_move(rook, &b, 5, HEIGHT, THREAD);
    EXPECT_EQ(k[0], rook);
    EXPECT_EQ(k[1], castle);
    EXPECT_EQ(history_score[THREAD][order_history_index(rook, &b)], 16 + 25);
    EXPECT_EQ(history_score[THREAD][order_history_index(castle, &b)], 9);
    // Killers belong to one height; the neighbouring height stays empty.
    EXPECT_EQ(killer_moves[THREAD][HEIGHT + 1][0], MOVE_NONE);
}

// When a score grows too large, the thread's whole row is halved, which keeps the moves in
// proportion and the values within 16 bits. Halving rounds up: 5 becomes 3, 16383 becomes 8192,
// and 1 stays 1, so a move that has earned credit does not drop back to zero.
TEST_F(OrderUpdateTest, HistoryOverflowHalvesTheWholeRow) {
    const int32_t index = order_history_index(rook, &b);
    uint16_t *scores = history_score[THREAD];
    scores[index] = 16000;
    scores[0] = 5;
    scores[1] = 1;
    scores[HISTORY_SIZE - 1] = 16383;
    order_reward_quiet_move(rook, &b, 19, HEIGHT, THREAD); // 16361: no halving yet
    EXPECT_EQ(scores[index], 16361);
    scores[index] = 16000;
    order_reward_quiet_move(rook, &b, 20, HEIGHT, THREAD); // 16400, then halved
    EXPECT_EQ(scores[index], 8200);
    EXPECT_EQ(scores[0], 3);
    EXPECT_EQ(scores[1], 1);
    EXPECT_EQ(scores[2], 0);
    EXPECT_EQ(scores[HISTORY_SIZE - 1], 8192);
}

// Unlike the history scores, hits and tries are halved for the one index that reached 16384 tries,
// both together so that their ratio holds. Both start at 1, which makes an untried move's ratio
// the full 16384. One hit and two misses then give 2 hits in 4 tries, hence 16384 * 2 / 4 = 8192.
TEST_F(OrderUpdateTest, HitAndTryCountersHalveOneIndex) {
    const int32_t index = order_history_index(rook, &b);
    EXPECT_EQ(history_ratio_of(rook, &b, THREAD), 16384); // never tried
    history_count_hit(rook, &b, THREAD);
    history_count_miss(rook, &b, THREAD);
    history_count_miss(rook, &b, THREAD);
    EXPECT_EQ(history_hits[THREAD][index], 2);
    EXPECT_EQ(history_tries[THREAD][index], 4);
    EXPECT_EQ(history_ratio_of(rook, &b, THREAD), 8192);
    history_hits[THREAD][index] = 9000;
    history_tries[THREAD][index] = 16382;
    history_count_miss(rook, &b, THREAD); // 16383: not yet
    EXPECT_EQ(history_tries[THREAD][index], 16383);
    history_count_hit(rook, &b, THREAD); // 9001 of 16384, then both halved
    // Rounded up: 9001 becomes 4501, and the next halving turns 4501 into 2251.
    EXPECT_EQ(history_hits[THREAD][index], 4501);
    EXPECT_EQ(history_tries[THREAD][index], 8192);
    history_tries[THREAD][index] = 16383;
    history_count_miss(rook, &b, THREAD);
    EXPECT_EQ(history_hits[THREAD][index], 2251);
    EXPECT_EQ(history_tries[THREAD][index], 8192);
    const int32_t other = order_history_index(castle, &b);
    // The castling move's counter is still at its starting 1, so the halvings above did not spread
    // along the row.
    EXPECT_EQ(history_tries[THREAD][other], 1);
    history_reset_move(rook, &b, THREAD);
    EXPECT_EQ(history_hits[THREAD][index], 1);
    EXPECT_EQ(history_tries[THREAD][index], 1);
}

// Tactical moves teach nothing, and a thread's updates stay in its own rows.
TEST(OrderTest, TacticalMovesAndOtherThreadsUntouched) {
    static board b;
    test_board_from_fen(&b, promotions);
    // Resets every thread, so that row 0 starts from a known state as well.
    for (int32_t t = 0; t < thread_cap; t++) {
        order_thread_reset(t);
    }
    rows before, after, other_before, other_after;
    take_rows(&before, THREAD);
    take_rows(&other_before, 0);
    for (const char *text : {"a7b8q", "a7a8q", "a7a8n", "a7b8n"}) {
        const move_code move = test_legal_move(&b, text);
        order_reward_quiet_move(move, &b, 9, HEIGHT, THREAD);
        history_count_hit(move, &b, THREAD);
        history_count_miss(move, &b, THREAD);
    }
    take_rows(&after, THREAD);
    EXPECT_TRUE(same_rows(&before, &after));
    // The counterpart to the loop above: a quiet move must change the rows, which proves that the
    // comparison can notice an update at all.
    const move_code quiet = test_legal_move(&b, "e1d2");
    order_reward_quiet_move(quiet, &b, 9, HEIGHT, THREAD);
    history_count_hit(quiet, &b, THREAD);
    history_count_miss(quiet, &b, THREAD);
    take_rows(&after, THREAD);
    EXPECT_FALSE(same_rows(&before, &after));
    take_rows(&other_after, 0);
    // With a thread_cap of 1 both snapshots would come from the same row, and the quiet move would
    // rightly have changed it.
    if (THREAD != 0) {
        EXPECT_TRUE(same_rows(&other_before, &other_after));
    }
    order_thread_reset(THREAD);
    take_rows(&after, THREAD);
    // The first snapshot was taken right after a reset, so a second reset must reproduce it byte
    // for byte.
    EXPECT_TRUE(same_rows(&before, &after));
}

} // namespace
