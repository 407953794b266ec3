/*
 * Builds the piece-square table from a few short file and rank shapes. pst_build reads the option
 * weights, forms unscaled values for the white kinds, stores them scaled, and derives each black
 * row from the finished white one. Black values are negative, so adding up all men gives White
 * minus Black. Sums gathered before a rebuild no longer match the table and must be taken again.
 */
#include "eval/pst.h"

#include "eval/weights.h"
#include "platform/options.h"

#include <cstring>

int32_t pst_activity_weight = 256;
int32_t pst_king_weight = 256;
int32_t pst_pawn_weight = 256;

namespace {

// Base shapes for White, by file a..h or rank 1..8.
constexpr int32_t centre[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int32_t knight_centre[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
constexpr int32_t knight_rank[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
constexpr int32_t rook_file[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
constexpr int32_t king_file[8] = {3, 4, 2, 0, 0, 2, 4, 3};
// With king_file this favours a castled king in the opening: g1 gets 40 + 10 = 50, e1 gets 10 and
// e4 gets -30.
constexpr int32_t king_rank[8] = {1, 0, -2, -3, -4, -5, -6, -7};

// The values of one white kind before scaling.
struct raw_row {
    int32_t opening[64];
    int32_t endgame[64];
};

void store_scaled(int32_t kind, const raw_row &raw, int32_t opening_weight,
                  int32_t endgame_weight) {
    for (int32_t i = 0; i < 64; ++i) {
        // Multiplying before dividing keeps precision, and the division drops the fraction towards
        // zero: -5 at weight 128 becomes -2.
        piece_square_value[kind][i].opening =
            static_cast<int16_t>(raw.opening[i] * opening_weight / 256);
        piece_square_value[kind][i].endgame =
            static_cast<int16_t>(raw.endgame[i] * endgame_weight / 256);
    }
}

} // namespace

void pst_read_options() {
    pst_activity_weight = eval_percent_option("Piece Square Activity");
    pst_king_weight = eval_percent_option("King Safety");
    pst_pawn_weight = eval_percent_option("Pawn Structure");
}

void pst_build() {
    pst_read_options();
    std::memset(piece_square_value, 0, sizeof piece_square_value);

    raw_row pawn = {}, knight = {}, bishop = {}, rook = {}, queen = {}, king = {};
    for (int32_t i = 0; i < 64; ++i) {
        int32_t f = i & 7, r = i >> 3;
        // Ranges from -6 in the corners to 2 on the four centre squares, so the king's endgame
        // value runs from -72 to 24.
        int32_t central = centre[f] + centre[r];

        pawn.opening[i] = 5 * centre[f];

        knight.opening[i] = 5 * (knight_centre[f] + knight_centre[r]) + 5 * knight_rank[r];
        knight.endgame[i] = 5 * (knight_centre[f] + knight_centre[r]);

        bishop.opening[i] = 2 * central;
        bishop.endgame[i] = 3 * central;
        if (r == 0) {
            bishop.opening[i] -= 10;
        }
        // The two long diagonals.
        if (f == r || f + r == 7) {
            bishop.opening[i] += 4;
        }

        rook.opening[i] = 3 * rook_file[f];

        queen.opening[i] = r == 0 ? -5 : 0;
        queen.endgame[i] = 4 * central;

        king.opening[i] = 10 * king_file[f] + 10 * king_rank[r];
        king.endgame[i] = 12 * central;
    }
    // Centre pawns on d3/e3, d4/e4 and d5/e5.
    for (int32_t f = 3; f <= 4; ++f) {
        // Index 16 starts the third rank. With the file term, a d-pawn is worth 5 on d2, 15 on d3
        // and 25 on d4.
        pawn.opening[16 + f] += 10;
        pawn.opening[24 + f] += 20;
        pawn.opening[32 + f] += 10;
    }
    // The knight in an upper corner is trapped.
    knight.opening[56] -= 100;
    // Opening only: the corner comes to -135 there but stays at -40 in the endgame.
    knight.opening[63] -= 100;

    store_scaled(KIND_WHITE_PAWN, pawn, pst_pawn_weight, pst_pawn_weight);
    store_scaled(KIND_WHITE_KNIGHT, knight, pst_activity_weight, pst_activity_weight);
    store_scaled(KIND_WHITE_BISHOP, bishop, pst_activity_weight, pst_activity_weight);
    store_scaled(KIND_WHITE_ROOK, rook, pst_activity_weight, pst_activity_weight);
    store_scaled(KIND_WHITE_QUEEN, queen, pst_activity_weight, pst_activity_weight);
    // The king's opening shape is about shelter and follows "King Safety"; its endgame shape
    // rewards centralisation and follows the activity weight.
    store_scaled(KIND_WHITE_KING, king, pst_king_weight, pst_activity_weight);

    // White kinds are even and the black kind follows each. i ^ 56 flips the rank and keeps the
    // file, so a black king on g8 (62) takes the negated g1 (6) value. This has to come after the
    // white rows are scaled.
    for (int32_t kind = 0; kind < 12; kind += 2) {
        for (int32_t i = 0; i < 64; ++i) {
            const pst_pair &white = piece_square_value[kind][i ^ 56];
            piece_square_value[kind + 1][i].opening = static_cast<int16_t>(-white.opening);
            piece_square_value[kind + 1][i].endgame = static_cast<int16_t>(-white.endgame);
        }
    }
}
