#pragma once
// The tree search below the root: fail-soft principal-variation search with the table,
// mate-distance pruning, null move with verification, razoring, internal deepening,
// extensions, futility and history pruning and one-ply late-move reductions.
#include "board/board.h"
#include "board/move.h"
#include "search/records.h"

#include <cstdint>

// Node kinds, passed down negated.
enum : int32_t {
    KIND_PV = 0,
    KIND_EXPECT_CUT = 1,
    KIND_EXPECT_ALL = -1,
};

// A node higher than this is evaluated, not searched: its children's lines and killer rows
// would not fit.
constexpr int32_t TREE_HEIGHT_SEARCHED = HEIGHT_LIMIT - 2;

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

// A later move of a PV node, the move already made (depth and height are the child's; alpha and
// beta the parent's window, and the result is the parent's view). Principal-variation search: a
// null window above alpha first, which proves cheaply that the move is no better than the best
// so far; only a move that fails high there is searched again with the open window, for its
// exact score. on_fail_high, when not null, runs between the two searches. The tree and the
// root searches both come through here.
[[gnu::always_inline]] inline int32_t
tree_search_later_pv_move(board *b, int32_t alpha, int32_t beta, int32_t depth, int32_t height,
                          move_line *line, bool capture_extended, int32_t thread,
                          void (*on_fail_high)(int32_t)) {
    int32_t v = -tree_search(b, -alpha - 1, -alpha, depth, height, line, KIND_EXPECT_CUT,
                             capture_extended, thread);
    if (v > alpha) {
        if (on_fail_high != nullptr) {
            on_fail_high(thread);
        }
        v = -tree_search(b, -beta, -alpha, depth, height, line, KIND_PV, capture_extended, thread);
    }
    return v;
}
