#pragma once
// What a search thread does at the start of a search and once per root search: the first order
// of its root moves, the root move loop of one MultiPV slot, and the best line left in the
// table as move hints.
#include "board/board.h"
#include "board/move.h"

#include <cstdint>

void tree_prepare(move_list *root_moves, board *b, int32_t thread);
// The best score of the thread's slot pv_index at this depth, SCORE_UNSET when no move was
// searched. full_window is true at depth 1.
int32_t tree_search_root(move_list *root_moves, board *b, int32_t depth, bool full_window,
                         int32_t thread);
int32_t tree_search_root_entry(move_list *root_moves, board *b, int32_t depth, bool full_window,
                               int32_t thread);
// Stores the moves of the line as move hints, deepest position first.
void tree_seed_line(const move_line *line, board *b);
