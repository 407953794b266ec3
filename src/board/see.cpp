#include "board/see.h"

#include "board/attack.h"
#include "board/geometry.h"

namespace {

constexpr int32_t KING_VALUE = 10000;

// Inserts from the end: behind every man of greater or equal code, so the last entry is always
// the cheapest attacker, and of equal codes the one added last goes first.
void see_insert(see_list *list, const board *b, int32_t square) {
    if (list->count >= 32) {
        return;
    }
    const int32_t code = b->cell[square];
    int32_t i = list->count;
    while (i > 0 && b->cell[list->squares[i - 1]] < code) {
        list->squares[i] = list->squares[i - 1];
        --i;
    }
    list->squares[i] = square;
    ++list->count;
}

// The slider standing behind from on the line away from square, if any, joins its colour.
void see_add_xray(see_list lists[2], const board *b, int32_t from, int32_t step) {
    int32_t w = from - step;
    while (b->cell[w] == PIECE_EMPTY) {
        w -= step;
    }
    const int32_t code = b->cell[w];
    if (code & step_slider_mask[step + STEP_OFFSET]) {
        see_insert(&lists[(code & 3) - 1], b, w);
    }
}

} // namespace

namespace {

// The colour as a constant, so that its pawns' squares are fixed offsets.
template <int32_t colour> void collect_attackers(see_list *list, const board *b, int32_t square) {
    const int32_t *cell = b->cell;
    for (const int32_t *p = b->piece_list[colour]; *p != 0; ++p) {
        if (attack_man_reaches(b, cell[*p], *p, square)) {
            see_insert(list, b, *p);
        }
    }
    constexpr int32_t push = pawn_push_step[colour];
    constexpr int32_t pawn = pawn_code_of_colour[colour];
    if (cell[square - push + 1] == pawn) {
        see_insert(list, b, square - push + 1);
    }
    if (cell[square - push - 1] == pawn) {
        see_insert(list, b, square - push - 1);
    }
}

} // namespace

void see_collect_attackers(see_list *list, const board *b, int32_t square, int32_t colour) {
    if (colour == COLOUR_WHITE) {
        collect_attackers<COLOUR_WHITE>(list, b, square);
    } else {
        collect_attackers<COLOUR_BLACK>(list, b, square);
    }
}

int32_t see_exchange(see_list lists[2], const board *b, int32_t colour, int32_t square,
                     int32_t value_on_square) {
    see_list *own = &lists[colour];
    if (own->count == 0) {
        return 0;
    }
    const int32_t attacker = own->squares[--own->count];
    const int32_t step = line_step[square - attacker + DELTA_OFFSET];
    if (step != 0) {
        see_add_xray(lists, b, attacker, step);
    }
    if (value_on_square == KING_VALUE) {
        return KING_VALUE;
    }
    int32_t gain = value_on_square;
    int32_t value = piece_value[b->cell[attacker]];
    if (value == 100 && promotion_rank_flag[square]) {
        gain += 900;
        value = 1000;
    }
    const int32_t reply = see_exchange(lists, b, colour ^ 1, square, value);
    return gain - reply > 0 ? gain - reply : 0;
}

namespace {

// The exchange value of the move, or with a threshold only whether it lies below it. The
// question is often settled before the mover's own attackers are collected: off the last
// ranks, the opponent's cheapest recapture bounds the value from above (see below), and a
// bound under the threshold answers it. The answer returned then is that bound.
template <bool bounded>
int32_t exchange_of_move(move_code move, const board *b, int32_t threshold) {
    const square_id from = move_from(move);
    const square_id to = move_to(move);
    const int32_t kind = move_kind(move);
    const int32_t mover = b->cell[from];
    const int32_t colour = (mover & 3) - 1;
    const int32_t opponent = colour ^ 1;

    int32_t standing = mover;
    if (kind == MOVE_KIND_PROMOTION) {
        standing = move_promotion_piece(move);
    }
    const int32_t value = piece_value[standing];

    see_list lists[2];
    lists[0].count = 0;
    lists[1].count = 0;
    const int32_t step = line_step[to - from + DELTA_OFFSET];
    if (step != 0) {
        see_add_xray(lists, b, from, step);
    }
    int32_t gain = piece_value[b->cell[to]];
    if (kind == MOVE_KIND_PROMOTION) {
        gain += value - 100;
    } else if (kind == MOVE_KIND_EN_PASSANT) {
        gain += 100;
        // The taken pawn stays on the board; the file it opens is looked at from its square.
        const int32_t victim = to ^ 16;
        const int32_t file_step = to - victim;
        see_add_xray(lists, b, victim, file_step);
    }
    see_collect_attackers(&lists[opponent], b, to, opponent);
    if (lists[opponent].count == 0) {
        return gain;
    }
    if constexpr (bounded) {
        // The opponent takes first with its cheapest man, worth v; whatever follows wins the
        // mover back at most v (no capture on this square promotes), so the value is at most
        // gain - value + v.
        if (!promotion_rank_flag[to]) {
            const see_list *theirs = &lists[opponent];
            const int32_t bound =
                gain - value + piece_value[b->cell[theirs->squares[theirs->count - 1]]];
            if (bound < threshold) {
                return bound;
            }
        }
    }
    see_list *own = &lists[colour];
    see_collect_attackers(own, b, to, colour);
    for (int32_t i = 0; i < own->count; ++i) {
        if (own->squares[i] == from) {
            for (int32_t j = i + 1; j < own->count; ++j) {
                own->squares[j - 1] = own->squares[j];
            }
            --own->count;
            break;
        }
    }
    return gain - see_exchange(lists, b, opponent, to, value);
}

} // namespace

int32_t see_of_move(move_code move, const board *b) {
    return exchange_of_move<false>(move, b, 0);
}

bool see_move_below(move_code move, const board *b, int32_t threshold) {
    return exchange_of_move<true>(move, b, threshold) < threshold;
}

int32_t see_of_square(const board *b, int32_t square, int32_t colour) {
    see_list lists[2];
    lists[colour].count = 0;
    see_collect_attackers(&lists[colour], b, square, colour);
    if (lists[colour].count == 0) {
        return 0;
    }
    lists[colour ^ 1].count = 0;
    see_collect_attackers(&lists[colour ^ 1], b, square, colour ^ 1);
    return see_exchange(lists, b, colour, square, piece_value[b->cell[square]]);
}
