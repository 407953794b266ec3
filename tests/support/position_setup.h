#pragma once
// Move lists as the text a controller would read, for the move-generation tests (boards from
// FEN come from board_setup).
#include "board/board.h"
#include "board/move.h"
#include "support/board_setup.h"

#include <string>

// The moves of the list in order, separated by single blanks.
std::string test_moves_text(const move_list *list);
// The text of one move.
std::string test_move_text(move_code move);
// The move of the legal list whose text is the given one; MOVE_NONE when there is none.
move_code test_legal_move(board *b, const std::string &text);
