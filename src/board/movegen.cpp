#include "board/movegen.h"

#include "board/attack.h"
#include "board/geometry.h"

namespace {

constexpr int32_t KIND_CASTLE_BITS = 0x4000;
constexpr int32_t KIND_EN_PASSANT_BITS = 0xC000;

// Castling codes: the king's two-file move with the castling kind.
constexpr int32_t CASTLE_WHITE_SHORT = KIND_CASTLE_BITS | (4 << 6) | 6;
constexpr int32_t CASTLE_WHITE_LONG = KIND_CASTLE_BITS | (4 << 6) | 2;
constexpr int32_t CASTLE_BLACK_SHORT = KIND_CASTLE_BITS | (60 << 6) | 62;
constexpr int32_t CASTLE_BLACK_LONG = KIND_CASTLE_BITS | (60 << 6) | 58;

inline int32_t code_of(int32_t from, int32_t to) {
    return (square_index64[from] << 6) | square_index64[to];
}

// The colour flag of the side not to move: a cell holding it is a man that may be taken.
inline int32_t enemy_flag_of(const board *b) {
    return 2 - b->side_to_move;
}

inline int32_t relative_rank(int32_t square, int32_t colour) {
    return (square >> 4) ^ relative_rank_xor[colour];
}

// Whether a man of the colour's piece list (king included, pawns not) reaches the square.
bool pieces_reach(const board *b, int32_t square, int32_t colour) {
    for (const int32_t *p = b->piece_list[colour]; *p != 0; ++p) {
        const int32_t from = *p;
        const int32_t diff = square - from + 119;
        if ((delta_piece_mask[diff] & b->cell[from]) == 0) {
            continue;
        }
        const int32_t step = any_step[diff];
        int32_t t = from + step;
        while (t != square && b->cell[t] == 0) {
            t += step;
        }
        if (t == square) {
            return true;
        }
    }
    return false;
}

} // namespace

void movegen_add_promotions(move_list *list, int32_t move) {
    movegen_append(list, move | 0xB000);
    movegen_append(list, move | 0x8000);
    movegen_append(list, move | 0xA000);
    movegen_append(list, move | 0x9000);
}

void movegen_add_pawn_move(move_list *list, int32_t from, int32_t to) {
    if (promotion_rank_flag[to]) {
        movegen_add_promotions(list, code_of(from, to));
    } else {
        movegen_append(list, code_of(from, to));
    }
}

void movegen_add_all(move_list *list, const board *b) {
    const int32_t side = b->side_to_move;
    const int32_t enemy = enemy_flag_of(b);
    const int32_t *cell = b->cell;
    for (const int32_t *p = b->piece_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        const int32_t code = cell[from];
        const int32_t base = square_index64[from] << 6;
        const int32_t *steps = piece_steps[code];
        if (code & 96) {
            for (; *steps != 0; ++steps) {
                const int32_t step = *steps;
                int32_t t = from + step;
                for (; cell[t] == 0; t += step) {
                    movegen_append(list, base | square_index64[t]);
                }
                if (cell[t] & enemy) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        } else {
            for (; *steps != 0; ++steps) {
                const int32_t t = from + *steps;
                if (cell[t] == 0 || (cell[t] & enemy)) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        }
    }
    const int32_t push = pawn_push_step[side];
    for (const int32_t *p = b->pawn_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        if (cell[from + push - 1] & enemy) {
            movegen_add_pawn_move(list, from, from + push - 1);
        }
        if (cell[from + push + 1] & enemy) {
            movegen_add_pawn_move(list, from, from + push + 1);
        }
        if (cell[from + push] != 0) {
            continue;
        }
        movegen_add_pawn_move(list, from, from + push);
        if (relative_rank(from, side) == 5 && cell[from + 2 * push] == 0) {
            movegen_append(list, code_of(from, from + 2 * push));
        }
    }
}

void movegen_add_captures(move_list *list, const board *b) {
    const int32_t side = b->side_to_move;
    const int32_t enemy = enemy_flag_of(b);
    const int32_t *cell = b->cell;
    for (const int32_t *p = b->piece_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        const int32_t code = cell[from];
        const int32_t base = square_index64[from] << 6;
        const int32_t *steps = piece_steps[code];
        if (code & 96) {
            for (; *steps != 0; ++steps) {
                const int32_t step = *steps;
                int32_t t = from + step;
                while (cell[t] == 0) {
                    t += step;
                }
                if (cell[t] & enemy) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        } else {
            for (; *steps != 0; ++steps) {
                const int32_t t = from + *steps;
                if (cell[t] & enemy) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        }
    }
    const int32_t push = pawn_push_step[side];
    for (const int32_t *p = b->pawn_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        if (cell[from + push - 1] & enemy) {
            movegen_add_pawn_move(list, from, from + push - 1);
        }
        if (cell[from + push + 1] & enemy) {
            movegen_add_pawn_move(list, from, from + push + 1);
        }
        if (relative_rank(from, side) == 10 && cell[from + push] == 0) {
            movegen_add_promotions(list, code_of(from, from + push));
        }
    }
}

void movegen_add_quiets(move_list *list, const board *b) {
    const int32_t side = b->side_to_move;
    const int32_t *cell = b->cell;
    for (const int32_t *p = b->piece_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        const int32_t code = cell[from];
        const int32_t base = square_index64[from] << 6;
        const int32_t *steps = piece_steps[code];
        if (code & 96) {
            for (; *steps != 0; ++steps) {
                const int32_t step = *steps;
                for (int32_t t = from + step; cell[t] == 0; t += step) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        } else {
            for (; *steps != 0; ++steps) {
                const int32_t t = from + *steps;
                if (cell[t] == 0) {
                    movegen_append(list, base | square_index64[t]);
                }
            }
        }
    }
    const int32_t push = pawn_push_step[side];
    for (const int32_t *p = b->pawn_list[side]; *p != 0; ++p) {
        const int32_t from = *p;
        const int32_t rank = relative_rank(from, side);
        if (rank == 10 || cell[from + push] != 0) {
            continue;
        }
        movegen_append(list, code_of(from, from + push));
        if (rank == 5 && cell[from + 2 * push] == 0) {
            movegen_append(list, code_of(from, from + 2 * push));
        }
    }
}

void movegen_add_en_passant(move_list *list, const board *b) {
    const int32_t target = b->ep_target;
    if (target == 0) {
        return;
    }
    const int32_t side = b->side_to_move;
    const int32_t push = pawn_push_step[side];
    const int32_t pawn = pawn_code_of_colour[side];
    // The pawn on the h-file side of the one to be taken comes first.
    if (b->cell[target - push + 1] == pawn) {
        movegen_append(list, KIND_EN_PASSANT_BITS | code_of(target - push + 1, target));
    }
    if (b->cell[target - push - 1] == pawn) {
        movegen_append(list, KIND_EN_PASSANT_BITS | code_of(target - push - 1, target));
    }
}

void movegen_add_castles(move_list *list, const board *b) {
    const int32_t *cell = b->cell;
    if (b->side_to_move == 0) {
        // f1 g1 empty, no black pawn on g2 or e2, f1 not reached by a black piece.
        if ((b->castle_rights & 1) && cell[73] == 0 && cell[74] == 0 && cell[90] != 10 &&
            cell[88] != 10 && !pieces_reach(b, 73, 1)) {
            movegen_append(list, CASTLE_WHITE_SHORT);
        }
        if ((b->castle_rights & 2) && cell[71] == 0 && cell[70] == 0 && cell[69] == 0 &&
            cell[88] != 10 && cell[86] != 10 && !pieces_reach(b, 71, 1)) {
            movegen_append(list, CASTLE_WHITE_LONG);
        }
    } else {
        if ((b->castle_rights & 4) && cell[185] == 0 && cell[186] == 0 && cell[170] != 5 &&
            cell[168] != 5 && !pieces_reach(b, 185, 0)) {
            movegen_append(list, CASTLE_BLACK_SHORT);
        }
        if ((b->castle_rights & 8) && cell[183] == 0 && cell[182] == 0 && cell[181] == 0 &&
            cell[168] != 5 && cell[166] != 5 && !pieces_reach(b, 183, 0)) {
            movegen_append(list, CASTLE_BLACK_LONG);
        }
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
    const int32_t *cell = b->cell;
    for (const int32_t *p = b->piece_list[side] + 1; *p != 0; ++p) {
        const int32_t from = *p;
        const int32_t code = cell[from];
        const int32_t diff = target - from + 119;
        if ((delta_piece_mask[diff] & code) == 0) {
            continue;
        }
        const int32_t step = any_step[diff];
        int32_t t = from + step;
        while (t != target && cell[t] == 0) {
            t += step;
        }
        if (t != target) {
            continue;
        }
        if (legal_mode && attack_piece_pinned(b, from, side)) {
            continue;
        }
        if (stop_at_first) {
            return true;
        }
        movegen_append(list, code_of(from, target));
    }
    return false;
}
