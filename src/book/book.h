#pragma once
// Placeholder until the book lands.
#include "board/board.h"
#include "board/move.h"
void book_reset();
void book_reload();
move_code book_pick_move(board *b);
