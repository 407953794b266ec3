/*
 * Compares a board's stored state with values derived again from its 256 cells. The first pass
 * over the cells proves the slots and tallies the men by kind; the later checks lean on those
 * tallies and on the lists being sound, so their order matters. The first mismatch ends the check.
 * Positions set from FEN go through the table build first, since piece codes, keys and square sums
 * are read from shared tables.
 */
#include "support/board_setup.h"

#include "board/attack.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "eval/pst.h"
#include "uci/startup.h"

void test_board_tables_ready() {
    static bool built = false;
    if (built) {
        return;
    }
    // Set before the build, so a call made from inside it would return at once.
    built = true;
    startup_build_tables();
}

void test_board_from_fen(board *b, const char *fen) {
    test_board_tables_ready();
    board_from_fen(b, fen);
}

::testing::AssertionResult test_board_consistent(const board *b) {
    using ::testing::AssertionFailure;
    int32_t kinds[16] = {};
    int32_t men = 0;
    for (int32_t s = 0; s < 256; ++s) {
        const int32_t v = b->cell[s];
        // The cells form 16 rows of 16, with the playable 8 by 8 block at rows and files 4 to 11.
        // The border must keep its edge code, because code that steps off the block relies on
        // reading it.
        if (!square_on_board(s)) {
            if (v != PIECE_EDGE) {
                return AssertionFailure() << "edge cell " << s << " holds " << v;
            }
            if (b->list_slot[s] != -1) {
                return AssertionFailure() << "edge cell " << s << " has a slot";
            }
            continue;
        }
        if (v == PIECE_EMPTY) {
            if (b->list_slot[s] != -1) {
                return AssertionFailure()
                       << "empty square " << s << " has slot " << b->list_slot[s];
            }
            continue;
        }
        // An invalid code must stop here, as the code is the index into piece_kind_index below.
        if (!piece_valid(v)) {
            return AssertionFailure() << "square " << s << " holds " << v;
        }
        ++kinds[piece_kind_index[v]];
        ++men;
        // The low two bits hold the colour as 1 or 2, so subtracting one gives the array index 0
        // or 1.
        const int32_t colour = (v & 3) - 1;
        const int32_t slot = b->list_slot[s];
        const int32_t *list = (v & PIECE_FLAG_PAWN) ? b->pawn_list[colour] : b->piece_list[colour];
        const int32_t count =
            (v & PIECE_FLAG_PAWN) ? b->pawn_count[colour] : b->piece_count[colour];
        // The range is tested before list[slot] is read. Requiring the entry to name this very
        // square also means two men cannot share a slot.
        if (slot < 0 || slot >= count || list[slot] != s) {
            return AssertionFailure() << "square " << s << " slot " << slot << " not in its list";
        }
    }
    for (int32_t k = 0; k < 16; ++k) {
        if (kinds[k] != b->kind_count[k]) {
            return AssertionFailure()
                   << "kind_count[" << k << "] " << b->kind_count[k] << " vs " << kinds[k];
        }
    }
    if (men != b->men_total) {
        return AssertionFailure() << "men_total " << b->men_total << " vs " << men;
    }
    for (int32_t c = 0; c < 2; ++c) {
        // Kinds come in pairs, colour 0 at even indexes and colour 1 at odd ones. With every man
        // already found in a slot of his own, equal totals leave no room for stale extra entries.
        if (b->piece_count[c] + b->pawn_count[c] !=
            kinds[c] + kinds[2 + c] + kinds[4 + c] + kinds[6 + c] + kinds[8 + c] + kinds[10 + c]) {
            return AssertionFailure() << "counts of colour " << c;
        }
        // Square 0 is a border corner, so 0 can end a list without being mistaken for a man's
        // square.
        if (b->piece_list[c][b->piece_count[c]] != 0 || b->pawn_list[c][b->pawn_count[c]] != 0) {
            return AssertionFailure() << "list terminator of colour " << c;
        }
        if (b->cell[b->piece_list[c][0]] != (PIECE_FLAG_KING | (c + 1))) {
            return AssertionFailure() << "first entry of colour " << c << " is not its king";
        }
        // Ordinals may repeat but never rise along the list; the king at index 0 is the start of
        // the comparison.
        for (int32_t i = 1; i < b->piece_count[c]; ++i) {
            if (piece_ordinal[b->cell[b->piece_list[c][i]]] >
                piece_ordinal[b->cell[b->piece_list[c][i - 1]]]) {
                return AssertionFailure() << "piece order of colour " << c << " at " << i;
            }
        }
        // Files outside 4 to 11 must have an empty mask. Inside, bit 0 stands for row 4 after the
        // colour's xor: with an xor of 0, a pawn on row 6 sets bit 2, value 4.
        for (int32_t f = 0; f < 16; ++f) {
            int32_t mask = 0;
            for (int32_t r = 4; r <= 11; ++r) {
                if (f >= 4 && f <= 11 && b->cell[r * 16 + f] == pawn_code_of_colour[c]) {
                    mask |= 1 << ((r ^ relative_rank_xor[c]) - 4);
                }
            }
            if (mask != b->pawn_ranks_by_file[c][f]) {
                return AssertionFailure() << "pawn ranks of colour " << c << " file " << f;
            }
        }
    }
    if (b->pst_opening != board_pst_opening_total(b) ||
        b->pst_endgame != board_pst_endgame_total(b)) {
        return AssertionFailure() << "piece-square sums";
    }
    if (b->position_key != key_compute_position(b)) {
        return AssertionFailure() << "position key";
    }
    if (b->pawn_structure_key != key_compute_pawns(b)) {
        return AssertionFailure() << "pawn key";
    }
    if (b->kind_count_key != key_compute_kind_counts(b)) {
        return AssertionFailure() << "kind-count key";
    }
    if (b->ep_target != 0) {
        const int32_t side = b->side_to_move;
        // Flipping bit 4 moves one row: a target on row 6 gives row 7, one on row 9 gives row 8.
        // The pawn there belongs to the side that just moved, and a pawn of the side to move must
        // stand beside it.
        const int32_t pushed = b->ep_target ^ 16;
        if (b->cell[b->ep_target] != PIECE_EMPTY ||
            b->cell[pushed] != pawn_code_of_colour[side ^ 1] ||
            (b->cell[pushed - 1] != pawn_code_of_colour[side] &&
             b->cell[pushed + 1] != pawn_code_of_colour[side])) {
            return AssertionFailure() << "en-passant target " << b->ep_target << " without takers";
        }
    }
    // Bits 0 and 1 belong to colour code 1, bits 2 and 3 to code 2. Bit 2, for example, needs that
    // colour's king on e8 and rook on h8.
    for (int32_t bit = 0; bit < 4; ++bit) {
        static constexpr int32_t kings[4] = {SQUARE_E1, SQUARE_E1, SQUARE_E8, SQUARE_E8};
        static constexpr int32_t rooks[4] = {SQUARE_H1, SQUARE_A1, SQUARE_H8, SQUARE_A8};
        if ((b->castle_rights & (1 << bit)) &&
            (b->cell[kings[bit]] != (PIECE_FLAG_KING | ((bit >> 1) + 1)) ||
             b->cell[rooks[bit]] != (PIECE_FLAG_ROOK | ((bit >> 1) + 1)))) {
            return AssertionFailure() << "castling right " << (1 << bit) << " without its men";
        }
    }
    if (b->key_history_size < 0 || b->key_history_size > KEY_HISTORY_CAPACITY) {
        return AssertionFailure() << "key_history_size " << b->key_history_size;
    }
    return ::testing::AssertionSuccess();
}
