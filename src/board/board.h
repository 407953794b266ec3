#pragma once
// The position record: a 16x16 mailbox with per-colour lists of the men, the rule state,
// incremental piece-square sums, three Zobrist keys and the keys of earlier positions.
#include "board/geometry.h"

#include <cstdint>

using zobrist_key = uint64_t;

// Key history. The draw test compares the current key with keys an even distance back, never
// further than the halfmove clock, and reads nothing at all once the clock is 100 or more; so
// no key more than KEY_HISTORY_REACH entries back is ever read.
//
// The history never overruns: when a move or null move is made with the history full, the
// oldest keys are dropped and only the newest KEY_HISTORY_KEEP stay, moved to the front (this
// is the only place key_history_size ever falls other than by unmaking). KEY_HISTORY_KEEP is
// far more than a whole search line (HEIGHT_LIMIT plies) plus the reach, so even when a
// compaction happens deep in a search, unmaking back to the root still leaves every key the
// draw test can read. A FEN halfmove clock fills at most KEY_HISTORY_REACH zero keys.
//
// What readers may rely on: key_history_size >= min(halfmove_clock, KEY_HISTORY_REACH), and
// key_history[key_history_size - d] is the key d plies back for every d <= that minimum.
constexpr int32_t KEY_HISTORY_CAPACITY = 4096;
constexpr int32_t KEY_HISTORY_REACH = 100;
constexpr int32_t KEY_HISTORY_KEEP = 1024;
static_assert(KEY_HISTORY_KEEP >= 256 + KEY_HISTORY_REACH + 2, "a search line must fit");
static_assert(KEY_HISTORY_KEEP < KEY_HISTORY_CAPACITY, "compaction must free room");

// A FEN halfmove clock is read with saturation at this value, which keeps the clock and the
// FEN text written back bounded however many moves follow.
constexpr int32_t HALFMOVE_CLOCK_LIMIT = 999999;

// Castling-rights bits.
enum : int32_t {
    CASTLE_WHITE_KING = 1,
    CASTLE_WHITE_QUEEN = 2,
    CASTLE_BLACK_KING = 4,
    CASTLE_BLACK_QUEEN = 8,
};

// A man's piece-square values, the terms of the board's running sums.
struct pst_pair {
    int16_t opening;
    int16_t endgame;
};

// [kind_index][64-index]: the values the sums are taken from. The evaluation builds them from its
// option weights (black rows hold the negated white values of the mirrored square, so a sum is
// White's edge); they are zero until built and written only between searches.
extern pst_pair piece_square_value[KIND_COUNT][64];

// Invariants (set up from FEN, kept by making and unmaking moves):
// - piece_list[c][0] is the king of colour c and piece_ordinal never increases along the list;
//   every list ends with 0, and list_slot[piece_list[c][i]] == i (likewise for pawn_list);
// - ep_target is set only when a pawn of the side to move stands beside the pawn that has just
//   made a double push.
struct board {
    int32_t cell[256];      // piece code per cell: 16 on edge cells, 0 on empty squares
    int32_t list_slot[256]; // index of the man in its list, -1 where there is none
    int32_t piece_list[2][32];
    int32_t piece_count[2];
    int32_t pawn_list[2][16];
    int32_t pawn_count[2];
    int32_t men_total;
    int32_t kind_count[16];
    // Per colour and 16x16 file, bit (relative rank - 4) for each pawn of the colour.
    int32_t pawn_ranks_by_file[2][16];
    int32_t side_to_move; // -1 after board_reset until a side is set
    int32_t castle_rights;
    int32_t ep_target;
    int32_t halfmove_clock;
    int32_t key_history_size;
    int32_t pst_opening; // white minus black
    int32_t pst_endgame;
    zobrist_key position_key;
    zobrist_key pawn_structure_key;
    zobrist_key kind_count_key;
    zobrist_key key_history[KEY_HISTORY_CAPACITY]; // key before each move made, oldest first
};

// The bit of the pawn's rank, seen from its colour, in pawn_ranks_by_file: bit 0 is the colour's
// own first rank.
constexpr int32_t board_pawn_rank_bit(square_id square, int32_t colour) {
    return 1 << (square_relative_rank(square, colour) - RANK_1);
}

// All cells to the edge code, the playing area empty, no side, rights, target or clock.
void board_reset(board *b);
void board_duplicate(board *destination, const board *source);
bool board_valid(const board *b);
