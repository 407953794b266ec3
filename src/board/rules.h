#pragma once
// Check, mate and draw tests on a position. The board is only read (the mate and stalemate
// tests may try special moves and take them back).
#include "board/board.h"

bool board_in_check(const board *b);
bool board_mover_king_safe(const board *b);
bool board_checkmated(board *b);
bool board_stalemated(board *b);
bool board_draw_by_rule(board *b);
