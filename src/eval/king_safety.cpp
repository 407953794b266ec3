#include "eval/king_safety.h"

#include <algorithm>

#include "board/attack.h"
#include "board/board.h"
#include "board/geometry.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"

namespace {

// Index into the shelter rows: 0 without an own pawn at or in front of the king's rank.
inline int32_t shelter_index(const board *b, int32_t colour, int32_t file, int32_t front) {
    return RANK_8 - mask_lowest_rank[front & b->pawn_ranks_by_file[colour][file]];
}

inline int32_t storm_on_file(const board *b, int32_t enemy, int32_t file) {
    const int32_t r = mask_highest_rank[b->pawn_ranks_by_file[enemy][file]];
    return (r >= RANK_4 && r <= RANK_6) ? storm_penalty[r - RANK_4] : 0;
}

// Storm charge on a file and its neighbours on the board.
inline int32_t storm_around(const board *b, int32_t enemy, int32_t file) {
    int32_t charge = storm_on_file(b, enemy, file);
    if (file != FILE_A) {
        charge += storm_on_file(b, enemy, file - 1);
    }
    if (file != FILE_H) {
        charge += storm_on_file(b, enemy, file + 1);
    }
    return charge;
}

} // namespace

int32_t eval_king_shelter(const board *b, int32_t square, int32_t colour) {
    const int32_t file = square_file(square);
    const int32_t front = ranks_at_or_above[square_relative_rank(square, colour)];
    int32_t charge = shelter_own_file[shelter_index(b, colour, file, front)];
    // Row 0 serves the neighbour toward the centre of a wing square, row 1 the others.
    if (file != FILE_A) {
        const int32_t row = file >= FILE_F ? 0 : 1;
        charge += shelter_side_file[row][shelter_index(b, colour, file - 1, front)];
    }
    if (file != FILE_H) {
        const int32_t row = file <= FILE_C ? 0 : 1;
        charge += shelter_side_file[row][shelter_index(b, colour, file + 1, front)];
    }
    if (charge == 0) {
        charge = 11;
    }
    return charge + storm_around(b, colour ^ 1, file);
}

void eval_king_safety(const board *b, const material_entry *material, int32_t ks[2]) {
    for (int32_t c = 0; c < 2; c++) {
        ks[c] = 0;
        if ((material->side_flags[c] & 8) == 0) {
            continue;
        }
        const int32_t e = c ^ 1;
        const int32_t king = b->piece_list[c][0];
        int32_t shelter = 0;
        if (b->kind_count[KIND_WHITE_QUEEN + e] >= 1) {
            const int32_t here = eval_king_shelter(b, king, c);
            int32_t best = here;
            // A king that may still castle is judged also by the shelter it can reach.
            const int32_t king_side = c == COLOUR_WHITE ? CASTLE_WHITE_KING : CASTLE_BLACK_KING;
            const int32_t queen_side = c == COLOUR_WHITE ? CASTLE_WHITE_QUEEN : CASTLE_BLACK_QUEEN;
            if (b->castle_rights & king_side) {
                best = std::min(best,
                                eval_king_shelter(b, c == COLOUR_WHITE ? SQUARE_G1 : SQUARE_G8, c));
            }
            if (b->castle_rights & queen_side) {
                best = std::min(best,
                                eval_king_shelter(b, c == COLOUR_WHITE ? SQUARE_B1 : SQUARE_B8, c));
            }
            shelter = (here + best) / 2;
        }
        ks[c] = -(shelter + storm_around(b, e, square_file(king)));
    }
    for (int32_t c = 0; c < 2; c++) {
        if ((material->side_flags[c] & 8) == 0) {
            continue;
        }
        const int32_t e = c ^ 1;
        const int32_t king = b->piece_list[c][0];
        int32_t units = 0;
        int32_t count = 0;
        for (const int32_t *p = &b->piece_list[e][1]; *p != 0; p++) {
            const int32_t code = b->cell[*p];
            if (attack_hits_king_zone(b, code, *p, king)) {
                units += king_attack_unit[code];
                count++;
            }
        }
        ks[c] -= units * 20 * king_attack_weight[count] / 256;
    }
}
