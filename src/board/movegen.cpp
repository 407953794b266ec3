#include "board/movegen.h"

#include "board/attack.h"
#include "board/geometry.h"

#include <iterator>
#include <utility>

namespace {

// The 64-index of a square, for the move codes the compiler builds.
constexpr int32_t index64_of(square_id s) {
    return 8 * ((s >> 4) - RANK_1) + (s & 15) - FILE_A;
}

// Castling codes: the king's two-file move with the castling kind.
constexpr int32_t castle_code(square_id from, square_id to) {
    return MOVE_FLAG_CASTLE | (index64_of(from) << 6) | index64_of(to);
}
constexpr int32_t CASTLE_WHITE_SHORT = castle_code(SQUARE_E1, SQUARE_G1);
constexpr int32_t CASTLE_WHITE_LONG = castle_code(SQUARE_E1, SQUARE_C1);
constexpr int32_t CASTLE_BLACK_SHORT = castle_code(SQUARE_E8, SQUARE_G8);
constexpr int32_t CASTLE_BLACK_LONG = castle_code(SQUARE_E8, SQUARE_C8);

// What one pass of the generation loop appends.
enum class move_selection { all, captures, quiets };

// The list's bounded append with the count held in a local: a store through list->count could
// alias the board's cells for the compiler, which would then reload them after every append.
struct move_sink {
    move_code *moves;
    int32_t count;

    void add(int32_t move) {
        if (count < MOVE_LIST_MAX) {
            moves[count++] = static_cast<move_code>(move);
        }
    }
};

void sink_add_promotions(move_sink *sink, int32_t move) {
    sink->add(move | MOVE_PROMOTE_QUEEN);
    sink->add(move | MOVE_PROMOTE_KNIGHT);
    sink->add(move | MOVE_PROMOTE_ROOK);
    sink->add(move | MOVE_PROMOTE_BISHOP);
}

void sink_add_pawn_move(move_sink *sink, int32_t from, int32_t to) {
    if (promotion_rank_flag[to]) {
        sink_add_promotions(sink, move_make(from, to));
    } else {
        sink->add(move_make(from, to));
    }
}

// What one man of the piece list appends, its steps written out by the compiler from the
// man's step list, in that list's order (forced inline: the generator is one flat loop).
template <move_selection selection> struct man_moves {
    static constexpr bool captures = selection != move_selection::quiets;
    static constexpr bool quiets = selection != move_selection::captures;

    move_sink *sink;
    const int32_t *cell;
    int32_t enemy;
    int32_t from;
    int32_t base;

    [[gnu::always_inline]] void jump(int32_t step) const {
        const int32_t t = from + step;
        if ((quiets && cell[t] == PIECE_EMPTY) || (captures && (cell[t] & enemy))) {
            sink->add(base | square_index64[t]);
        }
    }

    [[gnu::always_inline]] void ray(int32_t step) const {
        if constexpr (quiets) {
            int32_t t = from + step;
            for (; cell[t] == PIECE_EMPTY; t += step) {
                sink->add(base | square_index64[t]);
            }
            if (captures && (cell[t] & enemy)) {
                sink->add(base | square_index64[t]);
            }
        } else {
            // Only the cell that ends the walk counts: walked by pointer, one add a cell.
            const int32_t *c = cell + from + step;
            while (*c == PIECE_EMPTY) {
                c += step;
            }
            if (*c & enemy) {
                sink->add(base | square_index64[c - cell]);
            }
        }
    }

    // steps is one of the step lists of geometry.h; its terminator is left out.
    template <const auto &steps> [[gnu::always_inline]] void jumps() const {
        [this]<size_t... i>(std::index_sequence<i...>) __attribute__((always_inline)) {
            (jump(steps[i]), ...);
        }
        (std::make_index_sequence<std::size(steps) - 1>{});
    }

    template <const auto &steps> [[gnu::always_inline]] void rays() const {
        [this]<size_t... i>(std::index_sequence<i...>) __attribute__((always_inline)) {
            (ray(steps[i]), ...);
        }
        (std::make_index_sequence<std::size(steps) - 1>{});
    }
};

// The one generation loop: the men in piece-list order, each direction in step-list order, then
// the pawns in pawn-list order. Each selection keeps exactly its own moves of the full pass, in
// the full pass's order.
// The side to move is a constant of each copy, so its pawn push and enemy flag are too.
template <move_selection selection, int32_t side>
void add_moves_of(move_list *list, const board *b) {
    constexpr bool captures = selection != move_selection::quiets;
    constexpr bool quiets = selection != move_selection::captures;
    constexpr int32_t enemy = 2 - side; // the colour flag of the men that may be taken
    const int32_t *cell = b->cell;
    move_sink sink{list->moves, list->count};
    for (const int32_t *p = b->piece_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        const man_moves<selection> man{&sink, cell, enemy, from, square_index64[from] << 6};
        // The code without its colour flags: the kind's own flag, or both slider flags.
        switch (cell[from] & ~(PIECE_FLAG_WHITE | PIECE_FLAG_BLACK)) {
        case PIECE_FLAG_KING:
            man.template jumps<king_steps>();
            break;
        case PIECE_FLAG_SLIDER:
            man.template rays<queen_steps>();
            break;
        case PIECE_FLAG_ROOK:
            man.template rays<rook_steps>();
            break;
        case PIECE_FLAG_BISHOP:
            man.template rays<bishop_steps>();
            break;
        default: // the knight
            man.template jumps<knight_steps>();
            break;
        }
    }
    constexpr int32_t push = pawn_push_step[side];
    for (const int32_t *p = b->pawn_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        if constexpr (captures) {
            if (cell[from + push - 1] & enemy) {
                sink_add_pawn_move(&sink, from, from + push - 1);
            }
            if (cell[from + push + 1] & enemy) {
                sink_add_pawn_move(&sink, from, from + push + 1);
            }
        }
        const int32_t ahead = from + push;
        if (cell[ahead] != PIECE_EMPTY) {
            continue;
        }
        // A push onto the last rank promotes and counts among the captures.
        if (promotion_rank_flag[ahead]) {
            if constexpr (captures) {
                sink_add_promotions(&sink, move_make(from, ahead));
            }
        } else if constexpr (quiets) {
            sink.add(move_make(from, ahead));
            if (square_relative_rank(from, side) == RANK_2 && cell[ahead + push] == PIECE_EMPTY) {
                sink.add(move_make(from, ahead + push));
            }
        }
    }
    list->count = sink.count;
}

template <move_selection selection> void add_moves(move_list *list, const board *b) {
    if (b->side_to_move == COLOUR_WHITE) {
        add_moves_of<selection, COLOUR_WHITE>(list, b);
    } else {
        add_moves_of<selection, COLOUR_BLACK>(list, b);
    }
}

} // namespace

void movegen_add_promotions(move_list *list, int32_t move) {
    move_sink sink{list->moves, list->count};
    sink_add_promotions(&sink, move);
    list->count = sink.count;
}

void movegen_add_pawn_move(move_list *list, int32_t from, int32_t to) {
    move_sink sink{list->moves, list->count};
    sink_add_pawn_move(&sink, from, to);
    list->count = sink.count;
}

void movegen_add_all(move_list *list, const board *b) {
    add_moves<move_selection::all>(list, b);
}

void movegen_add_captures(move_list *list, const board *b) {
    add_moves<move_selection::captures>(list, b);
}

void movegen_add_quiets(move_list *list, const board *b) {
    add_moves<move_selection::quiets>(list, b);
}

void movegen_add_en_passant(move_list *list, const board *b) {
    const int32_t target = b->ep_target;
    if (target == SQUARE_NONE) {
        return;
    }
    const int32_t side = b->side_to_move;
    const int32_t push = pawn_push_step[side];
    const int32_t pawn = pawn_code_of_colour[side];
    // The pawn on the h-file side of the one to be taken comes first.
    if (b->cell[target - push + 1] == pawn) {
        movegen_append(list, MOVE_FLAG_EN_PASSANT | move_make(target - push + 1, target));
    }
    if (b->cell[target - push - 1] == pawn) {
        movegen_append(list, MOVE_FLAG_EN_PASSANT | move_make(target - push - 1, target));
    }
}

namespace {

// One castling of one side: the right it needs, the squares that must be empty (tested in this
// order; SQUARE_NONE fills the list), the two squares where an enemy pawn would stop it, and the
// square the king crosses, which no enemy piece may reach.
struct castle_rule {
    int32_t right;
    square_id empty[3];
    square_id pawn_free[2];
    square_id crossed;
    int32_t code;
};

// By side to move, king side first.
constexpr castle_rule castle_rules[2][2] = {
    {
        {CASTLE_WHITE_KING,
         {SQUARE_F1, SQUARE_G1},
         {SQUARE_G2, SQUARE_E2},
         SQUARE_F1,
         CASTLE_WHITE_SHORT},
        {CASTLE_WHITE_QUEEN,
         {SQUARE_D1, SQUARE_C1, SQUARE_B1},
         {SQUARE_E2, SQUARE_C2},
         SQUARE_D1,
         CASTLE_WHITE_LONG},
    },
    {
        {CASTLE_BLACK_KING,
         {SQUARE_F8, SQUARE_G8},
         {SQUARE_G7, SQUARE_E7},
         SQUARE_F8,
         CASTLE_BLACK_SHORT},
        {CASTLE_BLACK_QUEEN,
         {SQUARE_D8, SQUARE_C8, SQUARE_B8},
         {SQUARE_E7, SQUARE_C7},
         SQUARE_D8,
         CASTLE_BLACK_LONG},
    },
};

// One castling, with its rule known to the compiler so that every square is a constant.
template <int32_t side, int32_t which> inline void add_castle(move_list *list, const board *b) {
    constexpr castle_rule rule = castle_rules[side][which];
    constexpr piece_code enemy_pawn = pawn_code_of_colour[side ^ 1];
    const int32_t *cell = b->cell;
    if ((b->castle_rights & rule.right) == 0) {
        return;
    }
    for (const square_id s : rule.empty) {
        if (s != SQUARE_NONE && cell[s] != PIECE_EMPTY) {
            return;
        }
    }
    if (cell[rule.pawn_free[0]] != enemy_pawn && cell[rule.pawn_free[1]] != enemy_pawn &&
        !attack_pieces_reach(b, rule.crossed, side ^ 1)) {
        movegen_append(list, rule.code);
    }
}

} // namespace

void movegen_add_castles(move_list *list, const board *b) {
    if (b->side_to_move == COLOUR_WHITE) {
        add_castle<COLOUR_WHITE, 0>(list, b);
        add_castle<COLOUR_WHITE, 1>(list, b);
    } else {
        add_castle<COLOUR_BLACK, 0>(list, b);
        add_castle<COLOUR_BLACK, 1>(list, b);
    }
}

void movegen_pseudo_moves(move_list *list, const board *b) {
    list->count = 0;
    movegen_add_all(list, b);
    movegen_add_en_passant(list, b);
    movegen_add_castles(list, b);
}

void movegen_captures(move_list *list, const board *b) {
    list->count = 0;
    movegen_add_captures(list, b);
    movegen_add_en_passant(list, b);
}

void movegen_quiets(move_list *list, const board *b) {
    list->count = 0;
    movegen_add_quiets(list, b);
    movegen_add_castles(list, b);
}

bool movegen_add_piece_moves_to(move_list *list, const board *b, int32_t target, bool legal_mode,
                                bool stop_at_first) {
    const int32_t side = b->side_to_move;
    for (const int32_t *p = b->piece_list[side] + 1; *p != 0; ++p) {
        const int32_t from = *p;
        if (!attack_man_reaches(b, b->cell[from], from, target)) {
            continue;
        }
        if (legal_mode && attack_piece_pinned(b, from, side)) {
            continue;
        }
        if (stop_at_first) {
            return true;
        }
        movegen_append(list, move_make(from, target));
    }
    return false;
}
