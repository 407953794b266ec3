#pragma once
// Squares, colours, piece codes and the fixed tables every board, evaluation and search module
// indexes. The 16x16 mailbox leaves an edge of at least two cells around the 8x8 playing area,
// so every step walk stops on an edge cell without a bounds test.
#include <cstdint>

using square_id = int32_t;  // rank x 16 + file; files a..h and ranks 1..8 are 4..11
using piece_code = int32_t; // one byte of flags, see PIECE_FLAG_*

enum : int32_t { COLOUR_WHITE = 0, COLOUR_BLACK = 1 };

enum : int32_t {
    SQUARE_NONE = 0,
    SQUARE_A1 = 68,
    SQUARE_B1 = 69,
    SQUARE_C1 = 70,
    SQUARE_D1 = 71,
    SQUARE_E1 = 72,
    SQUARE_F1 = 73,
    SQUARE_G1 = 74,
    SQUARE_H1 = 75,
    SQUARE_A2 = 84,
    SQUARE_B2 = 85,
    SQUARE_C2 = 86,
    SQUARE_D2 = 87,
    SQUARE_E2 = 88,
    SQUARE_F2 = 89,
    SQUARE_G2 = 90,
    SQUARE_H2 = 91,
    SQUARE_A3 = 100,
    SQUARE_B3 = 101,
    SQUARE_C3 = 102,
    SQUARE_D3 = 103,
    SQUARE_E3 = 104,
    SQUARE_F3 = 105,
    SQUARE_G3 = 106,
    SQUARE_H3 = 107,
    SQUARE_A4 = 116,
    SQUARE_B4 = 117,
    SQUARE_C4 = 118,
    SQUARE_D4 = 119,
    SQUARE_E4 = 120,
    SQUARE_F4 = 121,
    SQUARE_G4 = 122,
    SQUARE_H4 = 123,
    SQUARE_A5 = 132,
    SQUARE_B5 = 133,
    SQUARE_C5 = 134,
    SQUARE_D5 = 135,
    SQUARE_E5 = 136,
    SQUARE_F5 = 137,
    SQUARE_G5 = 138,
    SQUARE_H5 = 139,
    SQUARE_A6 = 148,
    SQUARE_B6 = 149,
    SQUARE_C6 = 150,
    SQUARE_D6 = 151,
    SQUARE_E6 = 152,
    SQUARE_F6 = 153,
    SQUARE_G6 = 154,
    SQUARE_H6 = 155,
    SQUARE_A7 = 164,
    SQUARE_B7 = 165,
    SQUARE_C7 = 166,
    SQUARE_D7 = 167,
    SQUARE_E7 = 168,
    SQUARE_F7 = 169,
    SQUARE_G7 = 170,
    SQUARE_H7 = 171,
    SQUARE_A8 = 180,
    SQUARE_B8 = 181,
    SQUARE_C8 = 182,
    SQUARE_D8 = 183,
    SQUARE_E8 = 184,
    SQUARE_F8 = 185,
    SQUARE_G8 = 186,
    SQUARE_H8 = 187,
};

enum : int32_t {
    PIECE_EMPTY = 0,
    PIECE_FLAG_WHITE = 1,
    PIECE_FLAG_BLACK = 2,
    PIECE_FLAG_WHITE_PAWN = 4,
    PIECE_FLAG_BLACK_PAWN = 8,
    PIECE_FLAG_KNIGHT = 16,
    PIECE_FLAG_BISHOP = 32,
    PIECE_FLAG_ROOK = 64,
    PIECE_FLAG_KING = 128,
    PIECE_FLAG_PAWN = 12,   // either pawn flag
    PIECE_FLAG_SLIDER = 96, // bishop or rook flag; a queen has both
    // The knight flag without a colour: an obstacle that is no man and belongs to no side.
    PIECE_EDGE = 16,
    PIECE_WHITE_PAWN = 5,
    PIECE_BLACK_PAWN = 10,
    PIECE_WHITE_KNIGHT = 17,
    PIECE_BLACK_KNIGHT = 18,
    PIECE_WHITE_BISHOP = 33,
    PIECE_BLACK_BISHOP = 34,
    PIECE_WHITE_ROOK = 65,
    PIECE_BLACK_ROOK = 66,
    PIECE_WHITE_QUEEN = 97,
    PIECE_BLACK_QUEEN = 98,
    PIECE_WHITE_KING = 129,
    PIECE_BLACK_KING = 130,
};

// kind_index: the twelve men, white before black; kind >> 1 is the piece order, kind & 1 the
// colour.
enum : int32_t {
    KIND_WHITE_PAWN = 0,
    KIND_BLACK_PAWN,
    KIND_WHITE_KNIGHT,
    KIND_BLACK_KNIGHT,
    KIND_WHITE_BISHOP,
    KIND_BLACK_BISHOP,
    KIND_WHITE_ROOK,
    KIND_BLACK_ROOK,
    KIND_WHITE_QUEEN,
    KIND_BLACK_QUEEN,
    KIND_WHITE_KING,
    KIND_BLACK_KING,
    KIND_COUNT
};

// 16x16 files and ranks of the playing area; ranks seen from a colour (square_relative_rank)
// use the same numbers, RANK_2 being the colour's own second rank.
enum : int32_t {
    FILE_A = 4,
    FILE_B,
    FILE_C,
    FILE_D,
    FILE_E,
    FILE_F,
    FILE_G,
    FILE_H,
};
enum : int32_t {
    RANK_1 = 4,
    RANK_2,
    RANK_3,
    RANK_4,
    RANK_5,
    RANK_6,
    RANK_7,
    RANK_8,
};

// The playing-area test; values below a1 give a negative difference and fail.
constexpr bool square_on_board(int32_t s) {
    return ((s - 68) & ~0x77) == 0;
}
constexpr int32_t square_file(square_id s) {
    return s & 15;
}
constexpr int32_t square_rank(square_id s) {
    return s >> 4;
}

inline constexpr int32_t relative_rank_xor[2] = {0, 15};
// The 16x16 rank of the square as seen from the colour: RANK_1 is the colour's own first rank.
constexpr int32_t square_relative_rank(square_id s, int32_t colour) {
    return (s >> 4) ^ relative_rank_xor[colour];
}

inline constexpr int32_t square_from_index64[64] = {
    68,  69,  70,  71,  72,  73,  74,  75,  84,  85,  86,  87,  88,  89,  90,  91,
    100, 101, 102, 103, 104, 105, 106, 107, 116, 117, 118, 119, 120, 121, 122, 123,
    132, 133, 134, 135, 136, 137, 138, 139, 148, 149, 150, 151, 152, 153, 154, 155,
    164, 165, 166, 167, 168, 169, 170, 171, 180, 181, 182, 183, 184, 185, 186, 187,
};
inline constexpr int32_t kind_piece_code[12] = {5, 10, 17, 18, 33, 34, 65, 66, 97, 98, 129, 130};
inline constexpr char kind_letters[] = "PpNnBbRrQqKk";
inline constexpr int32_t pawn_push_step[2] = {16, -16};
inline constexpr int32_t pawn_code_of_colour[2] = {5, 10};
inline constexpr int32_t promotion_row[2] = {176, 64};
inline constexpr int32_t promotion_flags[4] = {16, 32, 64, 96}; // knight, bishop, rook, queen

// Step lists, each ended by 0; their order is the order in which walks visit directions.
inline constexpr int32_t king_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
inline constexpr int32_t queen_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
inline constexpr int32_t rook_steps[5] = {-16, -1, 1, 16, 0};
inline constexpr int32_t bishop_steps[5] = {-17, -15, 15, 17, 0};
inline constexpr int32_t knight_steps[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};

// Built at start-up, read-only afterwards.
extern int32_t square_index64[256];      // -1 on edge cells
extern uint8_t promotion_rank_flag[256]; // 1 on ranks 1 and 8
extern int32_t piece_kind_index[256];    // -1 for anything but the twelve men
extern int32_t piece_ordinal[256];       // pawn 0 .. king 5, -1 otherwise
extern const int32_t *piece_steps[256];  // null for pawns and non-men
extern int32_t piece_value[256];         // 0 for empty and edge, -1 for non-codes

void square_tables_init();
void piece_tables_init();
void piece_values_init();

bool piece_valid(int32_t value);
inline piece_code piece_from_kind_index(int32_t kind) {
    return kind_piece_code[kind];
}
inline char piece_letter(piece_code code) {
    return kind_letters[piece_kind_index[code]];
}
// 0 for any character that is not one of the twelve letters, the end of text included.
piece_code piece_from_letter(char c);

inline int32_t square_file_from_letter(char c) {
    return c - 'a' + 4;
}
inline int32_t square_rank_from_digit(char c) {
    return c - '1' + 4;
}
inline char square_file_letter(int32_t file) {
    return static_cast<char>('a' + file - 4);
}
inline char square_rank_digit(int32_t rank) {
    return static_cast<char>('1' + rank - 4);
}

// Writes e.g. "e4"; false and nothing written when size is below 3.
bool square_write_text(square_id square, char *buffer, int32_t size);
// The square of exactly two characters "a1".."h8", else 0.
square_id square_parse_text(const char *text);
