#pragma once
// Piece-square values per kind of man and 64-index square. Boards keep running sums of them;
// black rows hold the negated white values of the mirrored square, so a sum is White's edge.
#include <cstdint>

struct pst_pair {
    int16_t opening;
    int16_t endgame;
};

// [kind_index][64-index]; zero until built, written only between searches.
extern pst_pair piece_square_value[12][64];
