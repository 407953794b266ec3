#pragma once
// The 16-bit move, its long-algebraic text, move lists and move lines.
#include "board/board.h"

#include <cstdint>

// bits 0-5 destination 64-index, 6-11 origin 64-index, 12-13 promotion piece
// (knight, bishop, rook, queen), 14-15 kind.
using move_code = uint16_t;

enum : move_code {
    MOVE_NONE = 0,
    MOVE_NULL = 11, // a1d2, a code no generator produces
};
enum : int32_t {
    MOVE_KIND_NORMAL = 0,
    MOVE_KIND_CASTLE = 1,
    MOVE_KIND_PROMOTION = 2,
    MOVE_KIND_EN_PASSANT = 3,
};
enum : move_code {
    MOVE_FLAG_CASTLE = 0x4000,
    MOVE_FLAG_PROMOTION = 0x8000,
    MOVE_FLAG_EN_PASSANT = 0xC000,
    MOVE_PROMOTE_KNIGHT = 0x8000,
    MOVE_PROMOTE_BISHOP = 0x9000,
    MOVE_PROMOTE_ROOK = 0xA000,
    MOVE_PROMOTE_QUEEN = 0xB000,
};

constexpr int32_t MOVE_LIST_CAPACITY = 256; // entries of moves/values
constexpr int32_t MOVE_LIST_MAX = 255;      // the last entry holds the sort sentinel
constexpr int32_t MOVE_LINE_CAPACITY = 256; // up to 255 moves and MOVE_NONE
constexpr int32_t MOVE_TEXT_SIZE = 6;       // "e7e8q" and its end
constexpr int32_t LINE_TEXT_SIZE = 512;     // least buffer line_write_text accepts

struct move_list {
    int32_t count;
    move_code moves[MOVE_LIST_CAPACITY];
    int16_t values[MOVE_LIST_CAPACITY];
};

struct move_line {
    move_code moves[MOVE_LINE_CAPACITY]; // playing order, ended by MOVE_NONE
};

inline move_code move_make(square_id from, square_id to) {
    return static_cast<move_code>((square_index64[from] << 6) | square_index64[to]);
}
inline square_id move_from(move_code m) {
    return square_from_index64[(m >> 6) & 63];
}
inline square_id move_to(move_code m) {
    return square_from_index64[m & 63];
}
inline int32_t move_kind(move_code m) {
    return m >> 14;
}

// Appends unless the list is full: a set-up position can have more pseudo-legal moves than a
// list holds, and the sentinel slot must stay free.
inline void movelist_add(move_list *list, move_code m) {
    if (list->count < MOVE_LIST_MAX) {
        list->moves[list->count++] = m;
    }
}

bool move_valid(int32_t m);
int32_t move_order_key(move_code m);

// The small questions the pickers and the search ask of every move, inline.
inline piece_code move_promotion_piece(move_code m) {
    const int32_t colour_flag = square_rank(move_to(m)) == 11 ? PIECE_FLAG_WHITE : PIECE_FLAG_BLACK;
    return promotion_flags[(m >> 12) & 3] | colour_flag;
}
inline bool move_captures(move_code m, const board *b) {
    return move_kind(m) == MOVE_KIND_EN_PASSANT || b->cell[move_to(m)] != PIECE_EMPTY;
}
inline bool move_underpromotes(move_code m) {
    return move_kind(m) == MOVE_KIND_PROMOTION && ((m >> 12) & 3) != 3;
}
inline bool move_tactical(move_code m, const board *b) {
    return (m & MOVE_FLAG_PROMOTION) != 0 || b->cell[move_to(m)] != PIECE_EMPTY;
}
inline piece_code move_captured_piece(move_code m, const board *b) {
    if (move_kind(m) == MOVE_KIND_EN_PASSANT) {
        return b->cell[move_from(m)] ^ 15;
    }
    return b->cell[move_to(m)];
}

// False and nothing written when size is below 6.
bool move_write_text(move_code m, char *buffer, int32_t size);
// The move the text names in this position, MOVE_NONE for malformed text or a code whose kind
// cannot apply here (see move.cpp). Legality is not tested.
move_code move_parse_text(const char *text, const board *b);

bool movelist_valid(const move_list *list);
void movelist_remove_at(move_list *list, int32_t position);
void movelist_copy(move_list *destination, const move_list *source);
void movelist_sort(move_list *list);
bool movelist_contains(const move_list *list, move_code m);
void movelist_set_order_values(move_list *list);
using movelist_test = bool (*)(move_code, const board *);
void movelist_keep_if(move_list *list, const board *b, movelist_test test, bool wanted);

bool line_valid(const move_line *line);
void line_copy(move_line *destination, const move_line *source);
void line_prepend(move_line *destination, move_code m, const move_line *source);
// False and nothing written when size is below 512. Moves that no longer fit are left off
// at the end; the text always ends inside the buffer.
bool line_write_text(const move_line *line, char *buffer, int32_t size);
