#pragma once
// Positions from FEN text and back.
#include "board/board.h"

#include <cstdint>

constexpr int32_t FEN_TEXT_SIZE = 92; // the longest FEN this engine writes, with its end

// Sets the position from the text; malformed text or an impossible position is fatal.
void board_from_fen(board *b, const char *text);
// Rebuilds lists, counts, masks, sums, keys and history from the cells and the rule state,
// and rejects impossible positions (fatal).
void board_init_list(board *b);
// False and nothing written when size is below 92.
bool board_write_fen(const board *b, char *buffer, int32_t size);

int32_t board_pst_opening_total(const board *b);
int32_t board_pst_endgame_total(const board *b);
// Both sums taken afresh from piece_square_value, for a table rebuilt since the set-up.
void board_refresh_pst_sums(board *b);
