#pragma once
// Single-move questions: pseudo-legality, king safety and whether a move gives check. Special
// moves are made and unmade on the board; every function returns it as it found it.
#include "board/board.h"
#include "board/move.h"

bool legal_pseudo_listed(move_code move, const board *b);
bool legal_pseudo_move(move_code move, const board *b);
bool legal_pseudo_quiet(move_code move, const board *b);
bool legal_keeps_king_safe(move_code move, board *b);
bool legal_gives_check(move_code move, board *b);
