/*
 * Fills the lookup tables that are indexed by a 16x16 square or a piece code, and converts between
 * codes, squares and their text. The three init functions give every entry a default first and
 * then set the real ones, so a lookup with an edge square or a code that is no man yields a
 * recognisable value. They must run before a board is set up, since piece_valid and the list
 * building read these tables.
 */
#include "board/geometry.h"

int32_t square_index64[256];
uint8_t promotion_rank_flag[256];
int32_t piece_kind_index[256];
int32_t piece_ordinal[256];
const int32_t *piece_steps[256];
int32_t piece_value[256];

void square_tables_init() {
    for (int32_t s = 0; s < 256; ++s) {
        square_index64[s] = -1;
    }
    for (int32_t i = 0; i < 64; ++i) {
        square_index64[square_from_index64[i]] = i;
    }
    for (int32_t s = 0; s < 256; ++s) {
        // The rank alone is not enough: cell 64 has rank 4 but lies on the edge, left of a1 (68).
        promotion_rank_flag[s] = square_on_board(s) && (s >> 4 == 4 || s >> 4 == 11) ? 1 : 0;
    }
}

void piece_tables_init() {
    for (int32_t v = 0; v < 256; ++v) {
        piece_kind_index[v] = -1;
        piece_ordinal[v] = -1;
        piece_steps[v] = nullptr;
    }
    for (int32_t k = 0; k < 12; ++k) {
        piece_kind_index[kind_piece_code[k]] = k;
        // Halving the kind drops the colour: both rook kinds, 6 and 7, give 3.
        piece_ordinal[kind_piece_code[k]] = k >> 1;
    }
    piece_steps[PIECE_WHITE_KNIGHT] = piece_steps[PIECE_BLACK_KNIGHT] = knight_steps;
    piece_steps[PIECE_WHITE_BISHOP] = piece_steps[PIECE_BLACK_BISHOP] = bishop_steps;
    piece_steps[PIECE_WHITE_ROOK] = piece_steps[PIECE_BLACK_ROOK] = rook_steps;
    piece_steps[PIECE_WHITE_QUEEN] = piece_steps[PIECE_BLACK_QUEEN] = queen_steps;
    piece_steps[PIECE_WHITE_KING] = piece_steps[PIECE_BLACK_KING] = king_steps;
}

void piece_values_init() {
    for (int32_t v = 0; v < 256; ++v) {
        piece_value[v] = -1;
    }
    piece_value[PIECE_EMPTY] = 0;
    piece_value[PIECE_EDGE] = 0;
    piece_value[PIECE_WHITE_PAWN] = piece_value[PIECE_BLACK_PAWN] = 100;
    piece_value[PIECE_WHITE_KNIGHT] = piece_value[PIECE_BLACK_KNIGHT] = 325;
    piece_value[PIECE_WHITE_BISHOP] = piece_value[PIECE_BLACK_BISHOP] = 325;
    piece_value[PIECE_WHITE_ROOK] = piece_value[PIECE_BLACK_ROOK] = 500;
    piece_value[PIECE_WHITE_QUEEN] = piece_value[PIECE_BLACK_QUEEN] = 1000;
    piece_value[PIECE_WHITE_KING] = piece_value[PIECE_BLACK_KING] = 10000;
}

bool piece_valid(int32_t value) {
    // The range test comes first because it guards the table index.
    return value >= 0 && value <= 255 && piece_kind_index[value] >= 0;
}

piece_code piece_from_letter(char c) {
    // Stops before the terminator of kind_letters, so the end of a text matches nothing.
    for (int32_t k = 0; k < 12; ++k) {
        if (kind_letters[k] == c) {
            return kind_piece_code[k];
        }
    }
    return PIECE_EMPTY;
}

bool square_write_text(square_id square, char *buffer, int32_t size) {
    if (size < 3) {
        return false;
    }
    buffer[0] = square_file_letter(square & 15);
    buffer[1] = square_rank_digit(square >> 4);
    buffer[2] = '\0';
    return true;
}

square_id square_parse_text(const char *text) {
    if (text[0] < 'a' || text[0] > 'h') {
        return SQUARE_NONE;
    }
    // Evaluated left to right, so a text of one character is rejected at its terminator before
    // text[2] is read.
    if (text[1] < '1' || text[1] > '8' || text[2] != '\0') {
        return SQUARE_NONE;
    }
    return square_rank_from_digit(text[1]) * 16 + square_file_from_letter(text[0]);
}
