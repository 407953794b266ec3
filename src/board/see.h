#pragma once
// Static exchange evaluation: what a move or a capture on a square wins when both sides go on
// taking with their least valuable attacker. The board is never changed.
#include "board/board.h"
#include "board/move.h"

#include <cstdint>

// Attackers of one square by one colour, largest piece code first; the exchange takes the last.
// 32 slots: a colour has at most 16 men, so no set-up position can overrun it.
struct see_list {
    int32_t count;
    int32_t squares[32];
};

int32_t see_of_move(move_code move, const board *b);
// Exactly see_of_move(move, b) < threshold, often without the whole exchange.
bool see_move_below(move_code move, const board *b, int32_t threshold);
int32_t see_of_square(const board *b, int32_t square, int32_t colour);
void see_collect_attackers(see_list *list, const board *b, int32_t square, int32_t colour);
int32_t see_exchange(see_list lists[2], const board *b, int32_t colour, int32_t square,
                     int32_t value_on_square);
