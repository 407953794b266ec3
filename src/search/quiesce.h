#pragma once
// The quiescence search: captures, queen promotions and for a few plies quiet checks, all
// evasions in check, with stand pat and delta pruning.
#include "board/board.h"
#include "board/move.h"
#include "board/rules.h"
#include "search/tree.h"

#include <cstdint>

// The caller has counted this node and tested it for a draw by rule; line is empty.
int32_t tree_quiesce(board *b, int32_t alpha, int32_t beta, int32_t qdepth, int32_t height,
                     move_line *line, int32_t thread);

// How every quiescence node is entered (the tree search's depth-0 entry and razoring, and each
// child of the quiescence search): counted, its line emptied, a draw by rule scored 0, else
// searched.
[[gnu::always_inline]] inline int32_t tree_quiesce_node(board *b, int32_t alpha, int32_t beta,
                                                        int32_t qdepth, int32_t height,
                                                        move_line *line, int32_t thread) {
    tree_count_node(height, line, thread);
    if (board_draw_by_rule(b)) {
        return 0;
    }
    return tree_quiesce(b, alpha, beta, qdepth, height, line, thread);
}
