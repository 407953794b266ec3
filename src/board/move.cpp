#include "board/move.h"

#include <cctype>

bool move_valid(int32_t m) {
    return m >= 0 && m <= 65535 && m != MOVE_NONE && m != MOVE_NULL;
}

int32_t move_order_key(move_code m) {
    return ((m & 0xFFF) << 2) | ((m >> 12) & 3);
}

bool move_write_text(move_code m, char *buffer, int32_t size) {
    if (size < MOVE_TEXT_SIZE) {
        return false;
    }
    if (m == MOVE_NULL) {
        buffer[0] = 'n';
        buffer[1] = 'u';
        buffer[2] = 'l';
        buffer[3] = 'l';
        buffer[4] = '\0';
        return true;
    }
    const square_id from = move_from(m);
    const square_id to = move_to(m);
    buffer[0] = square_file_letter(square_file(from));
    buffer[1] = square_rank_digit(square_rank(from));
    buffer[2] = square_file_letter(square_file(to));
    buffer[3] = square_rank_digit(square_rank(to));
    buffer[4] = '\0';
    if (move_kind(m) == MOVE_KIND_PROMOTION) {
        const unsigned char letter =
            static_cast<unsigned char>(piece_letter(move_promotion_piece(m)));
        buffer[4] = static_cast<char>(std::tolower(letter));
        buffer[5] = '\0';
    }
    return true;
}

static bool is_file_letter(char c) {
    return c >= 'a' && c <= 'h';
}
static bool is_rank_digit(char c) {
    return c >= '1' && c <= '8';
}

// Besides reading the text, the parser only gives a code a special kind where making it keeps
// the board sound: a promotion letter only for a pawn of the side to move reaching its last
// rank (and such a pawn move needs one), en passant only for a diagonal pawn step of the side
// to move onto the target, castling only for the king of the side to move leaving its home
// square while the matching right is held (which means its rook stands at home).
move_code move_parse_text(const char *text, const board *b) {
    // The tests run in order and stop at the first failure, so a short text is never read past
    // its end.
    if (!is_file_letter(text[0]) || !is_rank_digit(text[1]) || !is_file_letter(text[2]) ||
        !is_rank_digit(text[3])) {
        return MOVE_NONE;
    }
    const square_id from = square_rank_from_digit(text[1]) * 16 + square_file_from_letter(text[0]);
    const square_id to = square_rank_from_digit(text[3]) * 16 + square_file_from_letter(text[2]);
    move_code code = move_make(from, to);

    const piece_code piece = b->cell[from];
    const int32_t side = b->side_to_move;
    const bool own = side >= 0 && (piece & (side + 1)) != 0;
    const bool pawn = (piece & PIECE_FLAG_PAWN) != 0;
    const bool reaches_last_rank =
        pawn && (to & 0xF0) == promotion_row[(piece & PIECE_FLAG_BLACK) ? 1 : 0];

    move_code promotion = 0;
    switch (text[4]) {
    case '\0':
        break;
    case 'n':
        promotion = MOVE_PROMOTE_KNIGHT;
        break;
    case 'b':
        promotion = MOVE_PROMOTE_BISHOP;
        break;
    case 'r':
        promotion = MOVE_PROMOTE_ROOK;
        break;
    case 'q':
        promotion = MOVE_PROMOTE_QUEEN;
        break;
    default:
        return MOVE_NONE;
    }
    if (promotion != 0 || reaches_last_rank) {
        if (promotion == 0 || !reaches_last_rank || !own) {
            return MOVE_NONE;
        }
        return static_cast<move_code>(code | promotion);
    }

    if (pawn && own && b->ep_target != SQUARE_NONE && to == b->ep_target) {
        const int32_t step = to - from - pawn_push_step[side];
        if (step == 1 || step == -1) {
            code |= MOVE_FLAG_EN_PASSANT;
        }
    } else if ((piece & PIECE_FLAG_KING) && own && (to - from == 2 || to - from == -2)) {
        const square_id home = side == COLOUR_WHITE ? SQUARE_E1 : SQUARE_E8;
        const int32_t right = (to > from ? CASTLE_WHITE_KING : CASTLE_WHITE_QUEEN) << (2 * side);
        if (from == home && (b->castle_rights & right)) {
            code |= MOVE_FLAG_CASTLE;
        }
    }
    return code;
}

bool movelist_valid(const move_list *list) {
    return list != nullptr && list->count >= 0 && list->count <= MOVE_LIST_MAX;
}

void movelist_remove_at(move_list *list, int32_t position) {
    for (int32_t i = position + 1; i < list->count; ++i) {
        list->moves[i - 1] = list->moves[i];
        list->values[i - 1] = list->values[i];
    }
    --list->count;
}

void movelist_copy(move_list *destination, const move_list *source) {
    destination->count = source->count;
    for (int32_t i = 0; i < source->count; ++i) {
        destination->moves[i] = source->moves[i];
        destination->values[i] = source->values[i];
    }
}

// Insertion sort with a sentinel below every value: stable, and fast on the short, nearly
// sorted lists of a node.
void movelist_sort(move_list *list) {
    list->values[list->count] = -32768;
    for (int32_t i = list->count - 2; i >= 0; --i) {
        const move_code m = list->moves[i];
        const int16_t v = list->values[i];
        int32_t j = i + 1;
        while (list->values[j] > v) {
            list->moves[j - 1] = list->moves[j];
            list->values[j - 1] = list->values[j];
            ++j;
        }
        list->moves[j - 1] = m;
        list->values[j - 1] = v;
    }
}

bool movelist_contains(const move_list *list, move_code m) {
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->moves[i] == m) {
            return true;
        }
    }
    return false;
}

void movelist_set_order_values(move_list *list) {
    for (int32_t i = 0; i < list->count; ++i) {
        list->values[i] = static_cast<int16_t>(-move_order_key(list->moves[i]));
    }
}

void movelist_keep_if(move_list *list, const board *b, movelist_test test, bool wanted) {
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        if (test(list->moves[i], b) == wanted) {
            list->moves[kept] = list->moves[i];
            list->values[kept] = list->values[i];
            ++kept;
        }
    }
    list->count = kept;
}

bool line_valid(const move_line *line) {
    if (line == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < MOVE_LINE_CAPACITY; ++i) {
        if (line->moves[i] == MOVE_NONE) {
            return true;
        }
        if (line->moves[i] == MOVE_NULL) {
            return false;
        }
    }
    return false;
}

void line_copy(move_line *destination, const move_line *source) {
    int32_t i = 0;
    while (i < MOVE_LINE_CAPACITY - 1 && source->moves[i] != MOVE_NONE) {
        destination->moves[i] = source->moves[i];
        ++i;
    }
    destination->moves[i] = MOVE_NONE;
}

void line_prepend(move_line *destination, move_code m, const move_line *source) {
    destination->moves[0] = m;
    int32_t i = 0;
    // The longest line keeps its last slot for the terminator, so a full source loses its
    // last move rather than the end mark.
    while (i < MOVE_LINE_CAPACITY - 2 && source->moves[i] != MOVE_NONE) {
        destination->moves[i + 1] = source->moves[i];
        ++i;
    }
    destination->moves[i + 1] = MOVE_NONE;
}

bool line_write_text(const move_line *line, char *buffer, int32_t size) {
    if (size < LINE_TEXT_SIZE) {
        return false;
    }
    int32_t length = 0;
    buffer[0] = '\0';
    for (int32_t i = 0; i < MOVE_LINE_CAPACITY && line->moves[i] != MOVE_NONE; ++i) {
        const int32_t separator = length > 0 ? 1 : 0;
        if (length + separator + MOVE_TEXT_SIZE > size) {
            break;
        }
        if (separator) {
            buffer[length++] = ' ';
        }
        move_write_text(line->moves[i], buffer + length, size - length);
        while (buffer[length] != '\0') {
            ++length;
        }
    }
    return true;
}
