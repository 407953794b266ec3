#pragma once
// The tree search below the root: fail-soft principal-variation search with the table,
// mate-distance pruning, null move with verification, razoring, internal deepening,
// extensions, futility and history pruning and one-ply late-move reductions.
#include <cstdint>

#include "board/board.h"
#include "board/move.h"

// Node kinds, passed down negated.
enum : int32_t {
    KIND_PV = 0,
    KIND_EXPECT_CUT = 1,
    KIND_EXPECT_ALL = -1,
};

int32_t tree_search(board *b, int32_t alpha, int32_t beta, int32_t depth, int32_t height,
                    move_line *line, int32_t node_kind, bool capture_extended, int32_t thread);
// The child's depth for the move, decided before it is made: depth when extended, else
// depth - 1. *child_flag is true only when a capture was extended.
int32_t tree_next_depth(int32_t depth, move_code move, board *b, bool single_reply, bool is_pv,
                        bool capture_extended, bool *child_flag);
// A pawn move with no pawn ahead on its file and no enemy pawn ahead on the files beside it.
bool tree_is_passed_push(move_code move, const board *b);

// Mate-distance pruning, shared by the tree and quiescence searches: no line from a node at this
// height mates sooner, or is mated sooner, than the height allows. Narrows the window in place;
// true, with the score in *result, when the window closes and the node is done.
bool tree_mate_distance_prune(board *b, int32_t *alpha, int32_t *beta, int32_t height,
                              int32_t *result);

// Counts one node of the thread: nodes, seldepth, the node's line emptied, and the poll when
// the countdown runs out (which may leave the search for good).
void tree_count_node(int32_t height, move_line *line, int32_t thread);
