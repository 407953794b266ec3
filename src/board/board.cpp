/*
 * Clears a position's cells and rule state and copies whole positions; board_reset leaves the
 * lists of men, the counts, the sums and the keys untouched.
 */
#include "board/board.h"

#include <cstring>

pst_pair piece_square_value[KIND_COUNT][64];

void board_reset(board *b) {
    for (int32_t s = 0; s < 256; ++s) {
        b->cell[s] = PIECE_EDGE;
    }
    for (int32_t i = 0; i < 64; ++i) {
        b->cell[square_from_index64[i]] = PIECE_EMPTY;
    }
    b->side_to_move = -1;
    b->castle_rights = 0;
    b->ep_target = 0;
    b->halfmove_clock = 0;
}

void board_duplicate(board *destination, const board *source) {
    // The record holds arrays and numbers but no pointers, so a byte copy is independent of its
    // source.
    std::memcpy(destination, source, sizeof(board));
}

bool board_valid(const board *b) {
    return b != nullptr;
}
