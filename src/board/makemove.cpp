/*
 * Makes and unmakes moves while keeping lists, counts, pawn masks, sums and keys in step with the
 * cells. makemove_apply saves the old values in the undo record, pushes the old key on the
 * history, then removes, shifts or places men through three primitives that also update sums and
 * keys. makemove_revert moves the men back with the same primitives in their non-updating form and
 * copies sums and keys from the record. Moves must be undone in reverse order with their own
 * record, as list slots and the history size depend on it.
 */
#include "board/makemove.h"

#include <cstring>

int32_t castle_keep_mask[256];

// Both squares of a move are looked up, so a right goes when its king or rook leaves home and also
// when that rook is captured there. All other squares keep all four bits.
void makemove_castle_masks_init() {
    for (int32_t &mask : castle_keep_mask) {
        mask = 15;
    }
    castle_keep_mask[SQUARE_E1] &= ~(CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN);
    castle_keep_mask[SQUARE_H1] &= ~CASTLE_WHITE_KING;
    castle_keep_mask[SQUARE_A1] &= ~CASTLE_WHITE_QUEEN;
    castle_keep_mask[SQUARE_E8] &= ~(CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
    castle_keep_mask[SQUARE_H8] &= ~CASTLE_BLACK_KING;
    castle_keep_mask[SQUARE_A8] &= ~CASTLE_BLACK_QUEEN;
}

// The list that holds the man (pieces or pawns of its colour) and its count; a pawn's rank bit
// is toggled on the way, since placing and removing a pawn both flip it.
static inline int32_t *man_list(board *b, square_id square, piece_code piece, int32_t colour,
                                int32_t **count) {
    if (piece & PIECE_FLAG_PAWN) {
        b->pawn_ranks_by_file[colour][square & 15] ^= board_pawn_rank_bit(square, colour);
        *count = &b->pawn_count[colour];
        return b->pawn_list[colour];
    }
    *count = &b->piece_count[colour];
    return b->piece_list[colour];
}

// Adds (sign 1) or takes away (sign -1) the man's piece-square values, and toggles its piece
// key and the kind-count entry n.
static inline void toggle_man_terms(board *b, square_id square, piece_code piece, int32_t kind,
                                    int32_t n, int32_t sign) {
    const pst_pair &entry = piece_square_value[kind][square_index64[square]];
    b->pst_opening += sign * entry.opening;
    b->pst_endgame += sign * entry.endgame;
    const zobrist_key entry_key = key_piece_square(piece, square);
    b->position_key ^= entry_key;
    if (piece & PIECE_FLAG_PAWN) {
        b->pawn_structure_key ^= entry_key;
    }
    b->kind_count_key ^= key_kind_count_entry(kind, n);
}

template <bool update>
static inline void remove_piece(board *b, square_id square, piece_code piece) {
    // The two low bits are the colour flags, so 1 becomes white's index 0 and 2 becomes black's
    // index 1.
    const int32_t colour = (piece & 3) - 1;
    const int32_t kind = piece_kind_index[piece];
    const int32_t slot = b->list_slot[square];
    b->cell[square] = PIECE_EMPTY;
    b->list_slot[square] = -1;
    int32_t *count;
    int32_t *list = man_list(b, square, piece, colour, &count);
    // Closing the gap keeps the order of the rest, so unmaking can put the man back in place.
    for (int32_t i = slot + 1; i < *count; ++i) {
        list[i - 1] = list[i];
        b->list_slot[list[i]] = i - 1;
    }
    list[--*count] = 0;
    --b->men_total;
    // The count after removal names the entry to toggle, as the count before placing does in
    // place_piece: taking one of two rooks toggles entry 1, and adding a second rook toggles entry
    // 1 again.
    const int32_t n = --b->kind_count[kind];
    if constexpr (update) {
        toggle_man_terms(b, square, piece, kind, n, -1);
    }
}

// Opens a gap at the slot and puts the man there, the exact inverse of remove_piece when given the
// slot it had. The slot must lie between 0 and the current count.
template <bool update>
static inline void place_piece(board *b, square_id square, piece_code piece, int32_t slot) {
    const int32_t colour = (piece & 3) - 1;
    const int32_t kind = piece_kind_index[piece];
    b->cell[square] = piece;
    int32_t *count;
    int32_t *list = man_list(b, square, piece, colour, &count);
    // The terminator moves up with the entries.
    for (int32_t i = *count; i > slot; --i) {
        list[i] = list[i - 1];
        b->list_slot[list[i]] = i;
    }
    list[++*count] = 0;
    list[slot] = square;
    b->list_slot[square] = slot;
    ++b->men_total;
    const int32_t n = b->kind_count[kind]++;
    if constexpr (update) {
        toggle_man_terms(b, square, piece, kind, n, 1);
    }
}

// Moves a man without touching its slot, so the list order and the king's slot 0 survive. The
// target must already be empty: a captured man has to be removed first, or its list entry would be
// left behind. The kind-count key stays as it is because no man is added or lost.
template <bool update>
static inline void shift_piece(board *b, square_id from, square_id to, piece_code piece) {
    const int32_t slot = b->list_slot[from];
    b->cell[from] = PIECE_EMPTY;
    b->list_slot[from] = -1;
    b->cell[to] = piece;
    b->list_slot[to] = slot;
    if (piece & PIECE_FLAG_PAWN) {
        const int32_t colour = (piece & 3) - 1;
        b->pawn_list[colour][slot] = to;
        b->pawn_ranks_by_file[colour][from & 15] ^= board_pawn_rank_bit(from, colour);
        b->pawn_ranks_by_file[colour][to & 15] ^= board_pawn_rank_bit(to, colour);
    } else {
        b->piece_list[(piece & 3) - 1][slot] = to;
    }
    if constexpr (update) {
        const int32_t kind = piece_kind_index[piece];
        const pst_pair &left = piece_square_value[kind][square_index64[from]];
        const pst_pair &entered = piece_square_value[kind][square_index64[to]];
        b->pst_opening += entered.opening - left.opening;
        b->pst_endgame += entered.endgame - left.endgame;
        const zobrist_key change = key_piece_square(piece, from) ^ key_piece_square(piece, to);
        b->position_key ^= change;
        if (piece & PIECE_FLAG_PAWN) {
            b->pawn_structure_key ^= change;
        }
    }
}

void makemove_remove_piece(board *b, square_id square, piece_code piece, bool update) {
    update ? remove_piece<true>(b, square, piece) : remove_piece<false>(b, square, piece);
}

void makemove_place_piece(board *b, square_id square, piece_code piece, int32_t slot, bool update) {
    update ? place_piece<true>(b, square, piece, slot) : place_piece<false>(b, square, piece, slot);
}

void makemove_shift_piece(board *b, square_id from, square_id to, piece_code piece, bool update) {
    update ? shift_piece<true>(b, from, to, piece) : shift_piece<false>(b, from, to, piece);
}

// The history is full: keep only the newest keys (see board.h). Rare, so out of line.
[[gnu::noinline]] static void history_compact(board *b) {
    // The two ranges may overlap, which memmove allows. The oldest keys are the ones dropped.
    std::memmove(b->key_history, b->key_history + (b->key_history_size - KEY_HISTORY_KEEP),
                 KEY_HISTORY_KEEP * sizeof(zobrist_key));
    b->key_history_size = KEY_HISTORY_KEEP;
}

static inline void history_push(board *b) {
    if (b->key_history_size >= KEY_HISTORY_CAPACITY) [[unlikely]] {
        history_compact(b);
    }
    b->key_history[b->key_history_size++] = b->position_key;
}

// The rook's move of a castle, by the king's destination.
struct castle_rook_move {
    square_id king_to;
    square_id rook_from;
    square_id rook_to;
};
static constexpr castle_rook_move castle_rook_moves[4] = {
    {SQUARE_G1, SQUARE_H1, SQUARE_F1},
    {SQUARE_C1, SQUARE_A1, SQUARE_D1},
    {SQUARE_G8, SQUARE_H8, SQUARE_F8},
    {SQUARE_C8, SQUARE_A8, SQUARE_D8},
};

// The move must be at least pseudo-legal for the side to move, since nothing is checked here. King
// safety can be tested on the resulting position, as legal_safe_after_making does.
void makemove_apply(board *b, move_code m, undo_record *undo) {
    const square_id from = move_from(m);
    const square_id to = move_to(m);
    const int32_t kind = move_kind(m);
    const piece_code piece = b->cell[from];
    const int32_t side = b->side_to_move;

    // Saved before anything changes. The victim fields are filled only for a capture and the pawn
    // slot only for a promotion, and makemove_revert reads them only in those cases.
    undo->was_capture = false;
    undo->side_to_move = side;
    undo->castle_rights = b->castle_rights;
    undo->ep_target = b->ep_target;
    undo->halfmove_clock = b->halfmove_clock;
    undo->pst_opening = b->pst_opening;
    undo->pst_endgame = b->pst_endgame;
    undo->position_key = b->position_key;
    undo->pawn_structure_key = b->pawn_structure_key;
    undo->kind_count_key = b->kind_count_key;

    const int32_t rights = b->castle_rights & castle_keep_mask[from] & castle_keep_mask[to];
    // The key of the position being left goes in first: the repetition test compares earlier
    // positions, never the current one.
    history_push(b);
    b->side_to_move = side ^ 1;
    // The side entry is present only while white is to move, so every move toggles it. The XOR of
    // old and new rights leaves just the lost ones: when the white king first leaves e1, one
    // lookup toggles both white entries. This must happen before castle_rights is overwritten.
    b->position_key ^=
        zobrist_random[ZOBRIST_SIDE_ENTRY] ^ castle_key_combo[b->castle_rights ^ rights];
    b->castle_rights = rights;
    if (b->ep_target != SQUARE_NONE) {
        b->position_key ^= key_ep_file(b->ep_target);
        b->ep_target = SQUARE_NONE;
    }

    if (piece & PIECE_FLAG_PAWN) {
        // A target only where a pawn of the side now to move could take: the book key's rule.
        if ((to - from == 32 || to - from == -32) &&
            (b->cell[to - 1] == pawn_code_of_colour[side ^ 1] ||
             b->cell[to + 1] == pawn_code_of_colour[side ^ 1])) {
            // The midpoint is the square jumped over: e2 (88) to e4 (120) gives e3 (104). The key
            // depends on the file alone, so the destination serves as well as the target.
            b->ep_target = (from + to) / 2;
            b->position_key ^= key_ep_file(to);
        }
        b->halfmove_clock = 0;
    } else {
        ++b->halfmove_clock;
    }

    // An en-passant victim stands beside the origin, not on the destination: for a capture on e6
    // (152) it is on e5 (136).
    const square_id victim_square = kind == MOVE_KIND_EN_PASSANT ? to ^ 16 : to;
    const piece_code victim = b->cell[victim_square];
    if (victim != PIECE_EMPTY) {
        undo->was_capture = true;
        undo->victim_square = victim_square;
        undo->victim_piece = victim;
        // The slot must be read before the removal clears it; unmaking needs it to restore the
        // list order.
        undo->victim_slot = b->list_slot[victim_square];
        remove_piece<true>(b, victim_square, victim);
        b->halfmove_clock = 0;
    }

    if (kind == MOVE_KIND_PROMOTION) {
        undo->promoted_pawn_slot = b->list_slot[from];
        remove_piece<true>(b, from, piece);
        const piece_code promoted = move_promotion_piece(m);
        // After the king and the men of higher or equal kind, before those of lower kinds.
        int32_t k = b->piece_count[side];
        // Within one colour, codes grow from knight to king, so comparing codes compares kinds.
        // With K R R N in the list, a new bishop (33 for white) passes the knight (17), stops at
        // the rook (65) and takes slot 3. The king has the highest code, so slot 0 is never taken.
        while (k > 0 && b->cell[b->piece_list[side][k - 1]] < promoted) {
            --k;
        }
        place_piece<true>(b, to, promoted, k);
        return;
    }

    shift_piece<true>(b, from, to, piece);
    if (kind == MOVE_KIND_CASTLE) {
        const piece_code rook = (side + 1) | PIECE_FLAG_ROOK;
        // The king's destination alone identifies the castle, so the move needs no rook squares of
        // its own.
        for (const castle_rook_move &r : castle_rook_moves) {
            if (r.king_to == to) {
                shift_piece<true>(b, r.rook_from, r.rook_to, rook);
                break;
            }
        }
    }
}

// Undoes the steps of makemove_apply in reverse, which puts every man back in its old slot. The
// record must come from the matching makemove_apply call.
void makemove_revert(board *b, move_code m, const undo_record *undo) {
    const square_id from = move_from(m);
    const square_id to = move_to(m);
    const int32_t kind = move_kind(m);
    const piece_code piece = b->cell[to];

    if (kind == MOVE_KIND_PROMOTION) {
        // The non-updating forms still restore cells, lists, counts and pawn masks; only sums and
        // keys are left out, as they are copied back below.
        remove_piece<false>(b, to, piece);
        place_piece<false>(b, from, pawn_code_of_colour[undo->side_to_move],
                           undo->promoted_pawn_slot);
    } else {
        if (kind == MOVE_KIND_CASTLE) {
            for (const castle_rook_move &r : castle_rook_moves) {
                if (r.king_to == to) {
                    shift_piece<false>(b, r.rook_to, r.rook_from, b->cell[r.rook_to]);
                    break;
                }
            }
        }
        shift_piece<false>(b, to, from, piece);
    }
    // Comes after the mover has left the destination. Done earlier, shifting the mover back would
    // empty the cell the victim had just been given.
    if (undo->was_capture) {
        place_piece<false>(b, undo->victim_square, undo->victim_piece, undo->victim_slot);
    }

    b->side_to_move = undo->side_to_move;
    b->castle_rights = undo->castle_rights;
    b->ep_target = undo->ep_target;
    b->halfmove_clock = undo->halfmove_clock;
    b->pst_opening = undo->pst_opening;
    b->pst_endgame = undo->pst_endgame;
    b->position_key = undo->position_key;
    b->pawn_structure_key = undo->pawn_structure_key;
    b->kind_count_key = undo->kind_count_key;
    --b->key_history_size;
}

// Passes the turn without moving a man, so only the side, en-passant target, clock and position
// key are saved. The other fields of the record stay unset, which is why it must be undone by
// makemove_revert_null and not by makemove_revert.
void makemove_apply_null(board *b, undo_record *undo) {
    undo->side_to_move = b->side_to_move;
    undo->ep_target = b->ep_target;
    undo->halfmove_clock = b->halfmove_clock;
    undo->position_key = b->position_key;
    history_push(b);
    b->side_to_move ^= 1;
    b->position_key ^= zobrist_random[ZOBRIST_SIDE_ENTRY];
    if (b->ep_target != SQUARE_NONE) {
        b->position_key ^= key_ep_file(b->ep_target);
        b->ep_target = SQUARE_NONE;
    }
    // Positions before a null move are never repetitions inside its subtree.
    b->halfmove_clock = 0;
}

void makemove_revert_null(board *b, const undo_record *undo) {
    b->side_to_move = undo->side_to_move;
    b->ep_target = undo->ep_target;
    b->halfmove_clock = undo->halfmove_clock;
    b->position_key = undo->position_key;
    // Drops the key pushed by makemove_apply_null, so the next push reuses its place.
    --b->key_history_size;
}
