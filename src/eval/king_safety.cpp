#include "eval/king_safety.h"

#include "board/attack.h"
#include "board/board.h"
#include "board/geometry.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"

#include <algorithm>
#include <bit>

namespace {

// The shelter and storm rows by a file's whole pawn mask, so that one file costs one lookup:
// own and side are indexed by the own pawns at or in front of the king's rank, storm by the
// enemy's pawns (bit 0 is each colour's own first rank).
struct shelter_tables {
    uint8_t own[256];
    uint8_t side[2][256];
    uint8_t storm[256];
};

constexpr shelter_tables make_shelter_tables() {
    shelter_tables t{};
    for (uint32_t mask = 0; mask < 256; mask++) {
        // 11 minus the relative rank of the nearest pawn (its lowest bit), 0 without one. No
        // pawn stands on its first rank, so the index never passes 6; the bound only keeps
        // the masks that cannot occur inside the rows.
        const int32_t lowest = RANK_1 + std::countr_zero(mask);
        const int32_t index = mask == 0 ? 0 : std::min(RANK_8 - lowest, 6);
        t.own[mask] = static_cast<uint8_t>(shelter_own_file[index]);
        t.side[0][mask] = static_cast<uint8_t>(shelter_side_file[0][index]);
        t.side[1][mask] = static_cast<uint8_t>(shelter_side_file[1][index]);
        // The enemy's leading pawn (its highest bit) on its 4th, 5th or 6th rank.
        const int32_t lead = mask == 0 ? int32_t{RANK_1} : RANK_1 + std::bit_width(mask) - 1;
        t.storm[mask] = static_cast<uint8_t>(
            lead >= RANK_4 && lead <= RANK_6 ? storm_penalty[lead - RANK_4] : 0);
    }
    return t;
}

constexpr shelter_tables shelter_by_mask = make_shelter_tables();

// Storm charge on a file and its neighbours on the board. The files beside the a- and h-files
// hold no pawns, so their masks are 0 and add nothing.
inline int32_t storm_around(const board *b, int32_t enemy, int32_t file) {
    const int32_t *ranks = b->pawn_ranks_by_file[enemy];
    return shelter_by_mask.storm[ranks[file - 1]] + shelter_by_mask.storm[ranks[file]] +
           shelter_by_mask.storm[ranks[file + 1]];
}

// The shelter and storm charge of a king of the colour on the square, the colour (and for the
// castling squares the square too) known to the compiler.
template <int32_t colour> inline int32_t shelter_of(const board *b, int32_t square) {
    const int32_t file = square_file(square);
    const int32_t front = ranks_at_or_above[square_relative_rank(square, colour)];
    const int32_t *own = b->pawn_ranks_by_file[colour];
    int32_t charge = shelter_by_mask.own[front & own[file]];
    // Row 0 serves the neighbour toward the centre of a wing square, row 1 the others.
    if (file != FILE_A) {
        charge += shelter_by_mask.side[file >= FILE_F ? 0 : 1][front & own[file - 1]];
    }
    if (file != FILE_H) {
        charge += shelter_by_mask.side[file <= FILE_C ? 0 : 1][front & own[file + 1]];
    }
    if (charge == 0) {
        charge = 11;
    }
    return charge + storm_around(b, colour ^ 1, file);
}

// Shelter and storm of the colour's king, without the pieces hitting its zone.
template <int32_t c> int32_t king_cover(const board *b) {
    constexpr int32_t e = c ^ 1;
    const int32_t king = b->piece_list[c][0];
    int32_t shelter = 0;
    if (b->kind_count[KIND_WHITE_QUEEN + e] >= 1) {
        const int32_t here = shelter_of<c>(b, king);
        int32_t best = here;
        // A king that may still castle is judged also by the shelter it can reach.
        constexpr int32_t king_side = c == COLOUR_WHITE ? CASTLE_WHITE_KING : CASTLE_BLACK_KING;
        constexpr int32_t queen_side = c == COLOUR_WHITE ? CASTLE_WHITE_QUEEN : CASTLE_BLACK_QUEEN;
        if (b->castle_rights & king_side) {
            best = std::min(best, shelter_of<c>(b, c == COLOUR_WHITE ? SQUARE_G1 : SQUARE_G8));
        }
        if (b->castle_rights & queen_side) {
            best = std::min(best, shelter_of<c>(b, c == COLOUR_WHITE ? SQUARE_B1 : SQUARE_B8));
        }
        shelter = (here + best) / 2;
    }
    return -(shelter + storm_around(b, e, square_file(king)));
}

// The colour's charge for the enemy pieces that hit its king's zone.
template <int32_t c> int32_t king_attack(const board *b) {
    const int32_t king = b->piece_list[c][0];
    int32_t units = 0;
    int32_t count = 0;
    for (const int32_t *p = &b->piece_list[c ^ 1][1]; *p != 0; p++) {
        const int32_t code = b->cell[*p];
        if (attack_hits_king_zone(b, code, *p, king)) {
            units += king_attack_unit[code];
            count++;
        }
    }
    return units * 20 * king_attack_weight[count] / 256;
}

} // namespace

int32_t eval_king_shelter(const board *b, int32_t square, int32_t colour) {
    return colour == COLOUR_WHITE ? shelter_of<COLOUR_WHITE>(b, square)
                                  : shelter_of<COLOUR_BLACK>(b, square);
}

void eval_king_safety(const board *b, const material_entry *material, int32_t ks[2]) {
    const bool white = (material->side_flags[COLOUR_WHITE] & 8) != 0;
    const bool black = (material->side_flags[COLOUR_BLACK] & 8) != 0;
    ks[COLOUR_WHITE] = white ? king_cover<COLOUR_WHITE>(b) : 0;
    ks[COLOUR_BLACK] = black ? king_cover<COLOUR_BLACK>(b) : 0;
    if (white) {
        ks[COLOUR_WHITE] -= king_attack<COLOUR_WHITE>(b);
    }
    if (black) {
        ks[COLOUR_BLACK] -= king_attack<COLOUR_BLACK>(b);
    }
}
