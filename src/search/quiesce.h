#pragma once
// The quiescence search: captures, queen promotions and for a few plies quiet checks, all
// evasions in check, with stand pat and delta pruning.
#include <cstdint>

#include "board/board.h"
#include "board/move.h"

// The caller has counted this node and tested it for a draw by rule; line is empty.
int32_t tree_quiesce(board *b, int32_t alpha, int32_t beta, int32_t qdepth, int32_t height,
                     move_line *line, int32_t thread);
