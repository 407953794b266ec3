#pragma once
// Test helpers for boards: the fixed tables built once in start-up order, a position from FEN,
// and a full recomputation of everything a board maintains incrementally.
#include "board/board.h"

#include <gtest/gtest.h>

void test_board_tables_ready();

// Builds the tables if needed and sets the board from the FEN.
void test_board_from_fen(board *b, const char *fen);

// Recomputes from the cells every list, slot, count, rank mask, piece-square sum and key
// and compares with what the board holds; the failure message names the first difference.
::testing::AssertionResult test_board_consistent(const board *b);
