#pragma once
// Zobrist keys. The random table is the published PolyGlot Random64 table with its entries
// used exactly as the book format assigns them, so position_key is the book key.
#include "board/board.h"

#include <cstdint>

constexpr int32_t ZOBRIST_SIDE_ENTRY = 780;   // present while white is to move
constexpr int32_t ZOBRIST_CASTLE_ENTRY = 768; // + 0..3 for rights bits 1, 2, 4, 8
constexpr int32_t ZOBRIST_EP_ENTRY = 772;     // + file a..h

extern const zobrist_key zobrist_random[781];
// castle_key_combo[r]: XOR of the castling entries of the bits of r.
extern zobrist_key castle_key_combo[16];

void key_castle_table_init();

zobrist_key key_compute_position(const board *b);
zobrist_key key_compute_pawns(const board *b);
zobrist_key key_compute_kind_counts(const board *b);

// Entry of a man on a square: the book's kinds run black before white, hence kind XOR 1.
inline zobrist_key key_piece_square(piece_code piece, square_id square) {
    return zobrist_random[64 * (piece_kind_index[piece] ^ 1) + square_index64[square]];
}
zobrist_key key_castle_rights(int32_t castle_rights);
inline zobrist_key key_ep_file(square_id target) {
    return zobrist_random[ZOBRIST_EP_ENTRY + square_file(target) - FILE_A];
}
inline zobrist_key key_side_to_move(int32_t side) {
    return side == COLOUR_WHITE ? zobrist_random[ZOBRIST_SIDE_ENTRY] : 0;
}
// The kind-count key's entry for the n-th man (n from 0) of a kind.
inline zobrist_key key_kind_count_entry(int32_t kind, int32_t n) {
    return zobrist_random[16 * kind + n];
}
