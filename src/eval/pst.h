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

// Factors out of 256 from "Piece Square Activity", "King Safety" and "Pawn Structure".
extern int32_t pst_activity_weight;
extern int32_t pst_king_weight;
extern int32_t pst_pawn_weight;

void pst_read_options();

// Rebuilds piece_square_value whole from the current option weights.
void pst_build();
