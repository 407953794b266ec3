#pragma once
// The piece-square values per kind of man and 64-index square (piece_square_value, the table
// whose running sums the board keeps), built from the option weights.
#include "board/board.h"

#include <cstdint>

// Factors out of 256 from "Piece Square Activity", "King Safety" and "Pawn Structure".
extern int32_t pst_activity_weight;
extern int32_t pst_king_weight;
extern int32_t pst_pawn_weight;

void pst_read_options();

// Rebuilds piece_square_value whole from the current option weights.
void pst_build();
