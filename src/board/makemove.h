#pragma once
// Making and unmaking moves and null moves, every maintained part of the board kept exact.
#include "board/board.h"
#include "board/keys.h"
#include "board/move.h"

#include <cstdint>

// What making a move changes and unmaking restores; a local of the caller, handed back
// unchanged to the matching unmake.
struct undo_record {
    bool was_capture;
    int32_t victim_square; // for en passant the square of the pawn taken
    int32_t victim_piece;
    int32_t victim_slot;
    int32_t promoted_pawn_slot;
    int32_t side_to_move;
    int32_t castle_rights;
    int32_t ep_target;
    int32_t halfmove_clock;
    int32_t pst_opening;
    int32_t pst_endgame;
    zobrist_key position_key;
    zobrist_key pawn_structure_key;
    zobrist_key kind_count_key;
};

// Castling rights that survive a move leaving or entering each square.
extern int32_t castle_keep_mask[256];

void makemove_castle_masks_init();

// The position key that making the move gives, for a prefetch of the table entry only: exact
// for a normal move or capture that leaves no en-passant target, and for the other moves (the
// special kinds, a double push that sets a target) short of the terms that make them special.
inline zobrist_key makemove_key_hint(const board *b, move_code m) {
    const square_id from = move_from(m);
    const square_id to = move_to(m);
    const piece_code piece = b->cell[from];
    const int32_t rights = b->castle_rights & castle_keep_mask[from] & castle_keep_mask[to];
    zobrist_key key = b->position_key ^ zobrist_random[ZOBRIST_SIDE_ENTRY] ^
                      castle_key_combo[b->castle_rights ^ rights] ^ key_piece_square(piece, from) ^
                      key_piece_square(piece, to);
    if (b->ep_target != SQUARE_NONE) {
        key ^= key_ep_file(b->ep_target);
    }
    if (b->cell[to] != PIECE_EMPTY) {
        key ^= key_piece_square(b->cell[to], to);
    }
    return key;
}

// The move must be pseudo-legal here (as generated or matched against a generated list);
// one that leaves the mover's king attacked is made all the same.
void makemove_apply(board *b, move_code m, undo_record *undo);
// Same move, same undo record, reverse order of making.
void makemove_revert(board *b, move_code m, const undo_record *undo);
void makemove_apply_null(board *b, undo_record *undo);
void makemove_revert_null(board *b, const undo_record *undo);

// The men-moving steps; with update they also change the piece-square sums and the keys
// (unmaking copies those back instead).
void makemove_remove_piece(board *b, square_id square, piece_code piece, bool update);
void makemove_place_piece(board *b, square_id square, piece_code piece, int32_t slot, bool update);
void makemove_shift_piece(board *b, square_id from, square_id to, piece_code piece, bool update);
