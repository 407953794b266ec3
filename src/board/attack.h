#pragma once
// Square-difference tables and the attack, clear-path, pin, checker and king-zone tests.
// A difference table is indexed by (to - from) + DELTA_OFFSET.
#include <cstdint>

#include "board/board.h"

constexpr int32_t DELTA_OFFSET = 119;
constexpr int32_t DELTA_TABLE_SIZE = 239;

extern int32_t square_distance[DELTA_TABLE_SIZE]; // king distance, -1 where no pair exists
extern int32_t line_step[DELTA_TABLE_SIZE];       // unit step along a shared line, else 0
extern int32_t any_step[DELTA_TABLE_SIZE];        // line step, or the jump itself for knights
// Piece flags of the men that attack across (attacked square - attacker's square).
extern int32_t delta_piece_mask[DELTA_TABLE_SIZE];
extern int32_t step_slider_mask[35];  // by unit step + 17: the slider flag moving along it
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

bool attack_square_attacked(const board *b, square_id square, int32_t colour);
// True when every square strictly between the two is empty; false for two squares that share
// no line or knight jump.
bool attack_path_clear(const board *b, square_id from, square_id to);
void attack_find_checkers(check_record *record, const board *b);
bool attack_hits_king_zone(const board *b, piece_code piece, square_id square, square_id king);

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
    return (man & ((colour ^ 1) + 1)) != 0 && (man & step_slider_mask[step + 17]) != 0 ? step : 0;
}

inline bool attack_piece_pinned(const board *b, square_id square, int32_t colour) {
    return attack_pin_step(b, square, colour) != 0;
}

bool attack_checkers_valid(const check_record *record);
bool attack_delta_valid(int32_t d);
bool attack_step_valid(int32_t s);
