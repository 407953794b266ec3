/*
 * Turns a move into a number to sort by, and keeps each thread's memory of which quiet moves did
 * well. order_reward_quiet_move feeds the killers and history_score, which order_move_score reads
 * back; history_count feeds the hits and tries behind history_ratio_of. order_thread_reset has to
 * run before a thread's search, since the ratio divides by tries.
 */
#include "search/order.h"

#include "board/geometry.h"
#include "board/see.h"

move_code killer_moves[thread_cap][HEIGHT_LIMIT][2];
uint16_t history_score[thread_cap][HISTORY_SIZE];
uint16_t history_hits[thread_cap][HISTORY_SIZE];
uint16_t history_tries[thread_cap][HISTORY_SIZE];

namespace {

// Rounds up so that a counter of 1 stays 1: halving can't bring tries to 0. 16384 becomes 8192,
// and 3 becomes 2.
inline uint16_t halved(uint16_t x) {
    return static_cast<uint16_t>((x + 1) / 2);
}

// Whether a tactical move that is neither en passant nor an under-promotion is good only when
// the exchange says so: a queen promotion onto an empty square, or a capture by a man worth
// more than its victim. Only these pay for a static exchange.
bool needs_exchange_test(move_code move, const board *b) {
    const piece_code victim = b->cell[move_to(move)];
    if (move_kind(move) == MOVE_KIND_PROMOTION) {
        return victim == PIECE_EMPTY;
    }
    // Taking a man of equal or greater value can't lose material even if the capturer is retaken,
    // so it needs no exchange.
    return piece_value[victim] < piece_value[b->cell[move_from(move)]];
}

void history_count(move_code move, const board *b, int32_t thread, bool hit) {
    // Captures map to the same piece-and-destination index as quiet moves and would blur their
    // counters.
    if (!order_move_is_quiet(move, b)) {
        return;
    }
    const int32_t index = order_history_index(move, b);
    uint16_t *hits = &history_hits[thread][index];
    uint16_t *tries = &history_tries[thread][index];
    if (hit) {
        ++*hits;
    }
    // Tries rise with hits and both are halved together, so hits stay at or below tries and the
    // ratio at or below 16384.
    ++*tries;
    if (*tries >= HISTORY_LIMIT) {
        *hits = halved(*hits);
        *tries = halved(*tries);
    }
}

} // namespace

bool order_tactical_is_bad(move_code move, const board *b) {
    if (move_kind(move) == MOVE_KIND_EN_PASSANT) {
        return false;
    }
    if (move_underpromotes(move)) {
        return true;
    }
    return needs_exchange_test(move, b) && see_move_below(move, b, 0);
}

// The bands keep the classes apart: hash move 32766, good tactical moves from 4000, killers 4 and
// 2, quiet moves from -24000, bad tactical moves from -28000. With history at 16383 a quiet move
// reaches -7617, still below both killers.
int32_t order_move_score(move_code move, const board *b, int32_t height, move_code hash_move,
                         int32_t thread) {
    if (move == hash_move) {
        return ORDER_HASH_MOVE;
    }
    if (move_tactical(move, b)) {
        if (move_kind(move) == MOVE_KIND_EN_PASSANT) {
            return ORDER_EN_PASSANT;
        }
        const int32_t base = order_capture_value(move, b);
        return base + (order_tactical_is_bad(move, b) ? ORDER_BAD_TACTICAL : ORDER_GOOD_TACTICAL);
    }
    const move_code *killers = killer_moves[thread][height];
    if (move == killers[0]) {
        return ORDER_KILLER_FIRST;
    }
    if (move == killers[1]) {
        return ORDER_KILLER_SECOND;
    }
    return history_score[thread][order_history_index(move, b)] + ORDER_QUIET_BASE;
}

void order_score_list(move_list *list, const board *b, int32_t height, move_code hash_move,
                      int32_t thread) {
    for (int32_t i = 0; i < list->count; i++) {
        list->values[i] =
            static_cast<int16_t>(order_move_score(list->moves[i], b, height, hash_move, thread));
    }
}

void order_thread_reset(int32_t thread) {
    for (int32_t h = 0; h < HEIGHT_LIMIT; h++) {
        killer_moves[thread][h][0] = MOVE_NONE;
        killer_moves[thread][h][1] = MOVE_NONE;
    }
    // Counters start at 1, so a ratio never divides by 0 and an untried move rates 16384.
    for (int32_t i = 0; i < HISTORY_SIZE; i++) {
        history_score[thread][i] = 0;
        history_hits[thread][i] = 1;
        history_tries[thread][i] = 1;
    }
}

void order_reward_quiet_move(move_code move, const board *b, int32_t depth, int32_t height,
                             int32_t thread) {
    if (!order_move_is_quiet(move, b)) {
        return;
    }
    move_code *killers = killer_moves[thread][height];
    // Keeps the two slots different: with A, B held, rewarding B gives B, A, while rewarding A
    // again leaves them alone.
    if (move != killers[0]) {
        killers[1] = killers[0];
        killers[0] = move;
    }
    uint16_t *scores = history_score[thread];
    const int32_t index = order_history_index(move, b);
    // The square makes deep results count for more: depth 3 adds 9, depth 10 adds 100.
    scores[index] = static_cast<uint16_t>(scores[index] + depth * depth);
    // Halving the whole row keeps the moves' standing while making room for new credit.
    if (scores[index] >= HISTORY_LIMIT) {
        for (int32_t i = 0; i < HISTORY_SIZE; i++) {
            scores[i] = halved(scores[i]);
        }
    }
}

void history_count_hit(move_code move, const board *b, int32_t thread) {
    history_count(move, b, thread, true);
}

void history_count_miss(move_code move, const board *b, int32_t thread) {
    history_count(move, b, thread, false);
}

void history_reset_move(move_code move, const board *b, int32_t thread) {
    const int32_t index = order_history_index(move, b);
    history_hits[thread][index] = 1;
    history_tries[thread][index] = 1;
}
