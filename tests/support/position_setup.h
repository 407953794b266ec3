#pragma once
// Positions and move lists for the move-generation tests: a board from FEN with every start-up
// table built, and a move list as the text a controller would read.
#include <string>

#include "board/board.h"
#include "board/move.h"

// Builds every fixed board table once, as main does at start-up.
void test_all_board_tables_ready();
// Sets the board up from the FEN (the tables are built first).
void test_set_fen(board *b, const char *fen);
// The moves of the list in order, separated by single blanks.
std::string test_moves_text(const move_list *list);
// The text of one move.
std::string test_move_text(move_code move);
// The move of the legal list whose text is the given one; MOVE_NONE when there is none.
move_code test_legal_move(board *b, const std::string &text);
