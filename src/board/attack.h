#pragma once
// Square-difference tables and the attack, clear-path, pin, checker and king-zone tests.
// A difference table is indexed by (to - from) + DELTA_OFFSET.
#include "board/board.h"

#include <cstdint>

constexpr int32_t DELTA_OFFSET = 119;
constexpr int32_t DELTA_TABLE_SIZE = 239;

extern int32_t square_distance[DELTA_TABLE_SIZE]; // king distance, -1 where no pair exists
extern int32_t line_step[DELTA_TABLE_SIZE];       // unit step along a shared line, else 0
extern int32_t any_step[DELTA_TABLE_SIZE];        // line step, or the jump itself for knights
// Piece flags of the men that attack across (attacked square - attacker's square).
extern int32_t delta_piece_mask[DELTA_TABLE_SIZE];
constexpr int32_t STEP_OFFSET = 17;
constexpr int32_t STEP_TABLE_SIZE = 35;
// By unit step + STEP_OFFSET: the slider flag of the men moving along it.
extern int32_t step_slider_mask[STEP_TABLE_SIZE];
extern int32_t zone_piece_index[256]; // knight 0, bishop 1, rook 2, queen 3, else -1
// By [zone piece][king square - piece square + 119]: up to two displacements from the piece
// towards squares next to the king, ended by 0.
extern int32_t zone_delta_count[4][256];
extern int32_t zone_deltas[4][256][4];

// The men giving check to the side to move; a local of the caller.
struct check_record {
    int32_t checker_count;     // 0, 1 or 2
    int32_t checker_square[3]; // in the order found, then 0
    int32_t checker_step[3];   // 0 for pawn or knight, else the unit step king -> checker
};

void attack_distance_init();
void attack_tables_init();

// The king distance of two board squares.
inline int32_t attack_distance(square_id a, square_id b) {
    return square_distance[b - a + DELTA_OFFSET];
}

// The unit step from one board square towards another on a shared rank, file or diagonal; 0
// when they share none (or are the same square).
inline int32_t attack_line_step(square_id from, square_id to) {
    return line_step[to - from + DELTA_OFFSET];
}

// Whether a man of this code standing on from reaches to by its own moves, over empty cells
// only; what stands on to is not looked at. A pawn reaches the two squares it takes on.
inline bool attack_man_reaches(const board *b, piece_code man, square_id from, square_id to) {
    const int32_t index = to - from + DELTA_OFFSET;
    if ((delta_piece_mask[index] & man) == 0) {
        return false;
    }
    const int32_t step = any_step[index];
    int32_t t = from + step;
    while (t != to && b->cell[t] == PIECE_EMPTY) {
        t += step;
    }
    return t == to;
}

// Whether a man of the colour's piece list (its king included, its pawns not) reaches the
// square.
inline bool attack_pieces_reach(const board *b, square_id square, int32_t colour) {
    for (const int32_t *p = b->piece_list[colour]; *p != 0; ++p) {
        if (attack_man_reaches(b, b->cell[*p], *p, square)) {
            return true;
        }
    }
    return false;
}

bool attack_square_attacked(const board *b, square_id square, int32_t colour);
// True when every square strictly between the two is empty; false for two squares that share
// no line or knight jump.
bool attack_path_clear(const board *b, square_id from, square_id to);
void attack_find_checkers(check_record *record, const board *b);

// Whether the piece on the square attacks the zone around the king. Inline: the king-safety
// term asks it for every enemy piece of every evaluation.
inline bool attack_hits_king_zone(const board *b, piece_code piece, square_id square,
                                  square_id king) {
    const int32_t zone = zone_piece_index[piece];
    const int32_t *deltas = zone_deltas[zone][king - square + DELTA_OFFSET];
    if (piece & PIECE_FLAG_SLIDER) {
        for (const int32_t *d = deltas; *d != 0; ++d) {
            const int32_t step = line_step[*d + DELTA_OFFSET];
            int32_t t = square + step;
            // A man on the first square near the king does not block it; only men before it do.
            // The board test comes first so that an edge cell never indexes the table.
            for (;;) {
                if (square_on_board(t) && square_distance[king - t + DELTA_OFFSET] <= 2) {
                    return true;
                }
                if (b->cell[t] != PIECE_EMPTY) {
                    break;
                }
                t += step;
            }
        }
        return false;
    }
    for (const int32_t *d = deltas; *d != 0; ++d) {
        if (square_on_board(square + *d)) {
            return true;
        }
    }
    return false;
}

// The pin walk that legality, gives-check and the generators share: when the man on the square
// stands alone between the king of the colour and a slider of the other colour moving along
// that line, the unit step from the square towards the king (line_step[king - square]); else 0.
// Called with the other colour's king it finds a man that would uncover a check.
inline int32_t attack_pin_step(const board *b, square_id square, int32_t colour) {
    const square_id king = b->piece_list[colour][0];
    const int32_t step = line_step[king - square + DELTA_OFFSET];
    if (step == 0) {
        return 0;
    }
    const int32_t *cell = b->cell;
    int32_t t = square + step;
    while (cell[t] == PIECE_EMPTY) {
        t += step;
    }
    if (t != king) {
        return 0;
    }
    t = square - step;
    while (cell[t] == PIECE_EMPTY) {
        t -= step;
    }
    const int32_t man = cell[t];
    return (man & ((colour ^ 1) + 1)) != 0 && (man & step_slider_mask[step + STEP_OFFSET]) != 0
               ? step
               : 0;
}

inline bool attack_piece_pinned(const board *b, square_id square, int32_t colour) {
    return attack_pin_step(b, square, colour) != 0;
}

bool attack_checkers_valid(const check_record *record);
bool attack_delta_valid(int32_t d);
bool attack_step_valid(int32_t s);
