/*
 * Fills the square-difference tables and answers attack, clear-path and checker questions from
 * them. Two squares are reduced to their difference plus DELTA_OFFSET, so one lookup tells which
 * men could attack across it and by which step to walk the cells between. attack_distance_init
 * must run before attack_tables_init, because the king-zone lists are built from square_distance.
 * The queries read the filled tables and a board and change neither.
 */
#include "board/attack.h"

int32_t square_distance[DELTA_TABLE_SIZE];
int32_t line_step[DELTA_TABLE_SIZE];
int32_t any_step[DELTA_TABLE_SIZE];
int32_t delta_piece_mask[DELTA_TABLE_SIZE];
int32_t step_slider_mask[STEP_TABLE_SIZE];
int32_t zone_piece_index[256];
int32_t zone_delta_count[4][256];
int32_t zone_deltas[4][256][4];

// Each pair of rank and file differences from -7 to 7 has its own index: one rank up and seven
// files back is 16 - 7 = 9. No pair gives a difference of 8, so that entry keeps the -1 set first.
void attack_distance_init() {
    for (int32_t &d : square_distance) {
        d = -1;
    }
    for (int32_t r = -7; r <= 7; ++r) {
        for (int32_t f = -7; f <= 7; ++f) {
            const int32_t ar = r < 0 ? -r : r;
            const int32_t af = f < 0 ? -f : f;
            square_distance[DELTA_OFFSET + 16 * r + f] = ar > af ? ar : af;
        }
    }
}

// Marks seven steps in each direction; the farthest index is 119 + 7 * 17 = 238, the last in the
// table. Flags are combined with OR because several kinds of men share a difference, so the tables
// must be zeroed beforehand.
static void add_slider_steps(const int32_t *steps, int32_t flag) {
    for (const int32_t *s = steps; *s != 0; ++s) {
        step_slider_mask[*s + STEP_OFFSET] |= flag;
        for (int32_t k = 1; k <= 7; ++k) {
            delta_piece_mask[DELTA_OFFSET + k * *s] |= flag;
            line_step[DELTA_OFFSET + k * *s] = *s;
            any_step[DELTA_OFFSET + k * *s] = *s;
        }
    }
}

// Keeps distinct displacements, since the same difference comes up for many pairs of squares. The
// cap of two leaves room in the four slots for the closing 0.
static void zone_add_candidate(int32_t zone, int32_t index, int32_t delta) {
    int32_t &count = zone_delta_count[zone][index];
    for (int32_t i = 0; i < count; ++i) {
        if (zone_deltas[zone][index][i] == delta) {
            return;
        }
    }
    if (count < 2) {
        zone_deltas[zone][index][count++] = delta;
    }
}

static bool next_to(square_id king, square_id target) {
    return square_distance[king - target + DELTA_OFFSET] == 1;
}

void attack_tables_init() {
    for (int32_t i = 0; i < DELTA_TABLE_SIZE; ++i) {
        line_step[i] = any_step[i] = delta_piece_mask[i] = 0;
    }
    for (int32_t &m : step_slider_mask) {
        m = 0;
    }
    delta_piece_mask[DELTA_OFFSET - 17] |= PIECE_FLAG_BLACK_PAWN;
    delta_piece_mask[DELTA_OFFSET - 15] |= PIECE_FLAG_BLACK_PAWN;
    delta_piece_mask[DELTA_OFFSET + 15] |= PIECE_FLAG_WHITE_PAWN;
    delta_piece_mask[DELTA_OFFSET + 17] |= PIECE_FLAG_WHITE_PAWN;
    for (const int32_t *j = knight_steps; *j != 0; ++j) {
        delta_piece_mask[DELTA_OFFSET + *j] |= PIECE_FLAG_KNIGHT;
        any_step[DELTA_OFFSET + *j] = *j;
    }
    // Queens get no pass of their own, so a queen's code matches these entries through the bishop
    // and rook bits it carries.
    add_slider_steps(bishop_steps, PIECE_FLAG_BISHOP);
    add_slider_steps(rook_steps, PIECE_FLAG_ROOK);
    for (const int32_t *s = king_steps; *s != 0; ++s) {
        delta_piece_mask[DELTA_OFFSET + *s] |= PIECE_FLAG_KING;
    }

    for (int32_t &z : zone_piece_index) {
        z = -1;
    }
    zone_piece_index[PIECE_WHITE_KNIGHT] = zone_piece_index[PIECE_BLACK_KNIGHT] = 0;
    zone_piece_index[PIECE_WHITE_BISHOP] = zone_piece_index[PIECE_BLACK_BISHOP] = 1;
    zone_piece_index[PIECE_WHITE_ROOK] = zone_piece_index[PIECE_BLACK_ROOK] = 2;
    zone_piece_index[PIECE_WHITE_QUEEN] = zone_piece_index[PIECE_BLACK_QUEEN] = 3;
    for (int32_t zone = 0; zone < 4; ++zone) {
        for (int32_t i = 0; i < 256; ++i) {
            zone_delta_count[zone][i] = 0;
            for (int32_t &d : zone_deltas[zone][i]) {
                d = 0;
            }
        }
    }

    // Pairs are visited by ascending king square, then piece square: each difference keeps
    // the first two candidates met in that order, which decides which two are listed.
    const int32_t *slider_steps[4] = {nullptr, bishop_steps, rook_steps, queen_steps};
    for (int32_t a = 0; a < 256; ++a) {
        if (!square_on_board(a)) {
            continue;
        }
        for (int32_t b = 0; b < 256; ++b) {
            if (!square_on_board(b)) {
                continue;
            }
            const int32_t index = a - b + DELTA_OFFSET;
            for (const int32_t *s = knight_steps; *s != 0; ++s) {
                const int32_t t = b + *s;
                if (square_on_board(t) && next_to(a, t)) {
                    zone_add_candidate(0, index, *s);
                }
            }
            for (int32_t zone = 1; zone < 4; ++zone) {
                for (const int32_t *s = slider_steps[zone]; *s != 0; ++s) {
                    // Slides over an empty board to the first square beside the king. With the
                    // king three ranks up and one file over, a - b is 49: a step of 16 first gives
                    // 16, still two away, then 32, where 49 - 32 = 17 is one away, so 32 is the
                    // candidate.
                    for (int32_t t = b + *s; square_on_board(t); t += *s) {
                        if (next_to(a, t)) {
                            zone_add_candidate(zone, index, t - b);
                            break;
                        }
                    }
                }
            }
        }
    }
    for (int32_t zone = 0; zone < 4; ++zone) {
        for (int32_t i = 0; i < 256; ++i) {
            zone_deltas[zone][i][zone_delta_count[zone][i]] = 0;
        }
    }
}

// Pawns are tested apart because piece_list leaves them out. An attacking pawn stands one push
// behind the square and one file to either side; beyond the board's side the cell holds the edge
// code, which is no pawn.
bool attack_square_attacked(const board *b, square_id square, int32_t colour) {
    const int32_t pawn_origin = square - pawn_push_step[colour];
    const int32_t pawn = pawn_code_of_colour[colour];
    if (b->cell[pawn_origin + 1] == pawn || b->cell[pawn_origin - 1] == pawn) {
        return true;
    }
    return attack_pieces_reach(b, square, colour);
}

// any_step divides the difference exactly, so an unblocked walk lands on the target square. A
// knight jump is its own step and arrives at once, giving true with no cell read; equal squares
// have step 0 and give false.
bool attack_path_clear(const board *b, square_id from, square_id to) {
    const int32_t step = any_step[to - from + DELTA_OFFSET];
    if (step == 0) {
        return false;
    }
    int32_t t = from + step;
    while (t != to) {
        if (b->cell[t] != PIECE_EMPTY) {
            return false;
        }
        t += step;
    }
    return true;
}

namespace {

// The side to move as a constant, so that the enemy pawns' squares are fixed offsets.
template <int32_t side> void find_checkers(check_record *record, const board *b) {
    constexpr int32_t enemy = side ^ 1;
    constexpr int32_t pawn = pawn_code_of_colour[enemy];
    const square_id king = b->piece_list[side][0];
    const int32_t pawn_origin = king - pawn_push_step[enemy];
    int32_t count = 0;
    // Set-up rejects positions with more than two checkers, and no move from a position
    // with fewer makes a third.
    if (b->cell[pawn_origin + 1] == pawn) {
        record->checker_square[count] = pawn_origin + 1;
        record->checker_step[count++] = 0;
    }
    if (b->cell[pawn_origin - 1] == pawn) {
        record->checker_square[count] = pawn_origin - 1;
        record->checker_step[count++] = 0;
    }
    for (const int32_t *p = b->piece_list[enemy] + 1; *p != 0; ++p) {
        const int32_t man = b->cell[*p];
        if (attack_man_reaches(b, man, *p, king)) {
            record->checker_square[count] = *p;
            const bool slider = (man & PIECE_FLAG_SLIDER) != 0;
            // line_step runs from the checker to the king here, so it is negated: a rook three
            // ranks above the king gives a difference of -48, a step of -16 and a stored 16.
            record->checker_step[count++] = slider ? -line_step[king - *p + DELTA_OFFSET] : 0;
        }
    }
    record->checker_count = count;
    record->checker_square[count] = 0;
    record->checker_step[count] = 0;
}

} // namespace

// Any value but COLOUR_WHITE takes the black branch, so a side must have been set after
// board_reset.
void attack_find_checkers(check_record *record, const board *b) {
    if (b->side_to_move == COLOUR_WHITE) {
        find_checkers<COLOUR_WHITE>(record, b);
    } else {
        find_checkers<COLOUR_BLACK>(record, b);
    }
}

bool attack_checkers_valid(const check_record *record) {
    if (record == nullptr || record->checker_count < 0 || record->checker_count > 2) {
        return false;
    }
    for (int32_t i = 0; i < record->checker_count; ++i) {
        if (!square_on_board(record->checker_square[i])) {
            return false;
        }
        if (record->checker_step[i] != 0 && !attack_step_valid(record->checker_step[i])) {
            return false;
        }
    }
    return record->checker_square[record->checker_count] == 0 &&
           record->checker_step[record->checker_count] == 0;
}

// File differences from -7 to 7 give every low nibble except 8, and this holds for negative values
// too: -8 & 15 is 8.
bool attack_delta_valid(int32_t d) {
    return d >= -DELTA_OFFSET && d <= DELTA_OFFSET && (d & 15) != 8;
}

bool attack_step_valid(int32_t s) {
    switch (s) {
    case -17:
    case -16:
    case -15:
    case -1:
    case 1:
    case 15:
    case 16:
    case 17:
        return true;
    default:
        return false;
    }
}
