/*
 * Turns FEN text into a board and back, and rebuilds all the data derived from the 64 playing
 * cells. The reader fills only the cells, side to move, castling rights, en-passant target and
 * clock, then hands over to board_init_list. That function builds the man lists first, because the
 * piece-square sums, the keys and the final check tests all read them. Malformed text and
 * impossible positions end in platform_fatal, so a caller of the reader gets a usable board or
 * does not get control back. The index and kind tables of geometry.cpp must be filled before any
 * of this runs.
 */
#include "board/fen.h"

#include "board/attack.h"
#include "board/keys.h"
#include "platform/console.h"

#include <cstdio>
#include <cstring>

// The position is the zero-based index of the offending character. As the call never returns, the
// parser needs no error path after it.
[[noreturn]] static void fen_bad(int32_t position) {
    platform_fatal("board_from_fen(): bad FEN (pos=%d)\n", position);
}

[[noreturn]] static void position_illegal() {
    platform_fatal("board_init_list(): illegal position\n");
}

// Parses in one forward pass. Each character is checked before the next one is read, so a text
// that breaks off early is caught at its terminator and not read beyond it.
void board_from_fen(board *b, const char *text) {
    board_reset(b);
    int32_t i = 0;
    // FEN starts with the eighth rank, which is 16x16 rank 11, and files run from 4 to 11.
    for (int32_t rank = 11; rank >= 4; --rank) {
        int32_t file = 4;
        while (file <= 11) {
            const char c = text[i];
            if (c >= '1' && c <= '8') {
                for (int32_t n = c - '0'; n > 0; --n, ++file) {
                    // Tested before each cell, so a run that is too long never writes off the
                    // rank: in "p8" the pawn takes file 4, seven empties fill 5 to 11, and the
                    // eighth finds file 12 and fails.
                    if (file > 11) {
                        fen_bad(i);
                    }
                    b->cell[rank * 16 + file] = PIECE_EMPTY;
                }
            } else {
                const piece_code piece = piece_from_letter(c);
                // The end of the text also lands here, since the terminator is no piece letter.
                if (piece == PIECE_EMPTY) {
                    fen_bad(i);
                }
                b->cell[rank * 16 + file] = piece;
                ++file;
            }
            ++i;
        }
        if (rank > 4) {
            if (text[i] != '/') {
                fen_bad(i);
            }
            ++i;
        }
    }
    if (text[i] != ' ') {
        fen_bad(i);
    }
    if (text[i + 1] == 'w') {
        b->side_to_move = COLOUR_WHITE;
    } else if (text[i + 1] == 'b') {
        b->side_to_move = COLOUR_BLACK;
    } else {
        fen_bad(i + 1);
    }
    if (text[i + 2] != ' ') {
        fen_bad(i + 2);
    }
    int32_t j = i + 3;

    b->castle_rights = 0;
    if (text[j] == '-') {
        ++j;
    } else {
        struct castle_letter {
            char letter;
            int32_t right;
            square_id king_square;
            piece_code king;
            square_id rook_square;
            piece_code rook;
        };
        static constexpr castle_letter letters[4] = {
            {'K', CASTLE_WHITE_KING, SQUARE_E1, PIECE_WHITE_KING, SQUARE_H1, PIECE_WHITE_ROOK},
            {'Q', CASTLE_WHITE_QUEEN, SQUARE_E1, PIECE_WHITE_KING, SQUARE_A1, PIECE_WHITE_ROOK},
            {'k', CASTLE_BLACK_KING, SQUARE_E8, PIECE_BLACK_KING, SQUARE_H8, PIECE_BLACK_ROOK},
            {'q', CASTLE_BLACK_QUEEN, SQUARE_E8, PIECE_BLACK_KING, SQUARE_A8, PIECE_BLACK_ROOK},
        };
        // Each entry is tried once against the current character, so the letters must come in
        // table order: "Kq" passes, while "qK" consumes only the q and then fails the test for a
        // blank.
        for (const castle_letter &l : letters) {
            if (text[j] != l.letter) {
                continue;
            }
            ++j;
            // A right whose king and rook are not at home is dropped: making a castle needs
            // them there.
            if (b->cell[l.king_square] == l.king && b->cell[l.rook_square] == l.rook) {
                b->castle_rights |= l.right;
            }
        }
    }
    if (text[j] != ' ') {
        fen_bad(j);
    }

    ++j;
    b->ep_target = SQUARE_NONE;
    if (text[j] == '-') {
        ++j;
    } else {
        if (text[j] < 'a' || text[j] > 'h') {
            fen_bad(j);
        }
        // The target is the square the opponent's pawn has just jumped over, so it lies on rank 6
        // when white is to move and on rank 3 when black is.
        const char wanted_rank = b->side_to_move == COLOUR_WHITE ? '6' : '3';
        if (text[j + 1] != wanted_rank) {
            fen_bad(j + 1);
        }
        const square_id target =
            square_rank_from_digit(text[j + 1]) * 16 + square_file_from_letter(text[j]);
        j += 2;
        // Only a target that a pawn of the side to move can take on counts, as in the book
        // key; whether the capture would be legal is not asked.
        const square_id pushed = target ^ 16;
        const int32_t mover = b->side_to_move;
        // Flipping bit 16 leads from the target to the pushed pawn: e6 (152) gives e5 (136), e3
        // (104) gives e4 (120). On the a and h files one neighbour is an edge cell, which matches
        // no pawn. If the test fails the target is dropped and the text is still accepted.
        if (b->cell[target] == PIECE_EMPTY && b->cell[pushed] == pawn_code_of_colour[mover ^ 1] &&
            (b->cell[pushed - 1] == pawn_code_of_colour[mover] ||
             b->cell[pushed + 1] == pawn_code_of_colour[mover])) {
            b->ep_target = target;
        }
    }

    b->halfmove_clock = 0;
    // The clock is optional and counts as 0 when absent. The move number after it is not read.
    if (text[j] == ' ' && text[j + 1] >= '0' && text[j + 1] <= '9') {
        int32_t clock = 0;
        for (int32_t k = j + 1; text[k] >= '0' && text[k] <= '9'; ++k) {
            clock = clock * 10 + (text[k] - '0');
            // Clamping after every digit keeps the product from overflowing however many digits
            // follow.
            if (clock > HALFMOVE_CLOCK_LIMIT) {
                clock = HALFMOVE_CLOCK_LIMIT;
            }
        }
        b->halfmove_clock = clock;
    }
    board_init_list(b);
}

// Checkers of the side to move's king, counted without a record so that any number is safe.
static int32_t count_checkers(const board *b) {
    const int32_t side = b->side_to_move;
    const int32_t enemy = side ^ 1;
    const square_id king = b->piece_list[side][0];
    // Steps back against the enemy pawns' direction of travel: for a white king on e1 (72) this is
    // e2 (88), and black pawns on d2 (87) and f2 (89) give check.
    const int32_t pawn_origin = king - pawn_push_step[enemy];
    int32_t count = (b->cell[pawn_origin + 1] == pawn_code_of_colour[enemy]) +
                    (b->cell[pawn_origin - 1] == pawn_code_of_colour[enemy]);
    // Starts at slot 1 because slot 0 holds the enemy king, which cannot give check.
    for (const int32_t *p = b->piece_list[enemy] + 1; *p != 0; ++p) {
        count += attack_man_reaches(b, b->cell[*p], *p, king);
    }
    return count;
}

// Relies on the cells, side to move, castling rights, en-passant target and clock being set
// already; everything else it needs is recomputed here.
void board_init_list(board *b) {
    for (int32_t &slot : b->list_slot) {
        slot = -1;
    }
    b->men_total = 0;
    for (int32_t &count : b->kind_count) {
        count = 0;
    }
    // Whole lists cleared: making and unmaking only ever write zeros past a list's end, so
    // a record after an unmake equals the one before the make byte for byte.
    std::memset(b->piece_list, 0, sizeof b->piece_list);
    std::memset(b->pawn_list, 0, sizeof b->pawn_list);
    for (int32_t c = 0; c < 2; ++c) {
        int32_t pieces = 0;
        for (int32_t i = 0; i < 64; ++i) {
            const square_id s = square_from_index64[i];
            const int32_t v = b->cell[s];
            if (v == PIECE_EMPTY) {
                continue;
            }
            // Checked before the colour filter, so a cell with any code other than the twelve men
            // is fatal and not silently skipped.
            if (!piece_valid(v)) {
                position_illegal();
            }
            // c + 1 is the colour flag, 1 for white and 2 for black. Pawns are left to the second
            // pass, as they have a list of their own.
            if ((v & (c + 1)) == 0 || (v & PIECE_FLAG_PAWN) != 0) {
                continue;
            }
            // Tested before the write, so entries use slots 0 to 15 and slot 16 can only hold the
            // terminator.
            if (pieces == 16) {
                position_illegal();
            }
            b->list_slot[s] = pieces;
            b->piece_list[c][pieces++] = s;
            ++b->men_total;
            ++b->kind_count[piece_kind_index[v]];
        }
        // With exactly one king, the sort below puts it in slot 0, which is where other code looks
        // for it.
        if (b->kind_count[KIND_WHITE_KING + c] != 1) {
            position_illegal();
        }
        if (b->kind_count[KIND_WHITE_BISHOP + c] > 9) {
            std::puts("illegal position!");
        }
        b->piece_list[c][pieces] = 0;
        b->piece_count[c] = pieces;
        // Stable insertion sort by descending order: king first, each kind in 64-index order.
        for (int32_t k = 1; k < pieces; ++k) {
            const square_id s = b->piece_list[c][k];
            const int32_t order = piece_ordinal[b->cell[s]];
            int32_t m = k;
            // The strict comparison keeps men of one kind in their order. White's home rank, read
            // as R N B Q K B N R, becomes K Q R R B B N N.
            while (m > 0 && piece_ordinal[b->cell[b->piece_list[c][m - 1]]] < order) {
                b->piece_list[c][m] = b->piece_list[c][m - 1];
                b->list_slot[b->piece_list[c][m]] = m;
                --m;
            }
            b->piece_list[c][m] = s;
            b->list_slot[s] = m;
        }

        for (int32_t &mask : b->pawn_ranks_by_file[c]) {
            mask = 0;
        }
        int32_t pawns = 0;
        const piece_code pawn = pawn_code_of_colour[c];
        for (int32_t i = 0; i < 64; ++i) {
            const square_id s = square_from_index64[i];
            if (b->cell[s] != pawn) {
                continue;
            }
            if (pawns == 8 || promotion_rank_flag[s]) {
                position_illegal();
            }
            b->list_slot[s] = pawns;
            b->pawn_list[c][pawns++] = s;
            ++b->men_total;
            ++b->kind_count[piece_kind_index[pawn]];
            // One bit per pawn; makemove.cpp later flips these bits with XOR, so the mask must
            // match the pawn list exactly.
            b->pawn_ranks_by_file[c][s & 15] |= board_pawn_rank_bit(s, c);
        }
        b->pawn_list[c][pawns] = 0;
        b->pawn_count[c] = pawns;
        // Each list passed its own limit, but promoted pieces and pawns together may not exceed a
        // side's 16 men.
        if (b->piece_count[c] + b->pawn_count[c] > 16) {
            position_illegal();
        }
    }

    board_refresh_pst_sums(b);

    // Zero keys stand for the earlier positions a FEN does not give; the draw test reads no
    // further back than KEY_HISTORY_REACH, so more would only waste the history.
    const int32_t zeros =
        b->halfmove_clock < KEY_HISTORY_REACH ? b->halfmove_clock : KEY_HISTORY_REACH;
    for (int32_t i = 0; i < zeros; ++i) {
        b->key_history[i] = 0;
    }
    b->key_history_size = zeros;

    // Computed last because the keys depend on the finished position; from here on makemove.cpp
    // only updates them by difference.
    b->position_key = key_compute_position(b);
    b->pawn_structure_key = key_compute_pawns(b);
    b->kind_count_key = key_compute_kind_counts(b);

    const int32_t side = b->side_to_move;
    // The side that has just moved may not have left its king attacked.
    if (attack_square_attacked(b, b->piece_list[side ^ 1][0], side)) {
        position_illegal();
    }
    // The checker record holds two men; no reachable position has more.
    if (count_checkers(b) > 2) {
        position_illegal();
    }
}

// Walks both lists of each colour up to the 0 that ends them, which is no playing square. Entries
// are added without a colour sign, just as toggle_man_terms does, so the incremental sums agree
// with this total.
static int32_t pst_total(const board *b, bool opening) {
    int32_t total = 0;
    for (int32_t c = 0; c < 2; ++c) {
        for (const int32_t *lists[2] = {b->piece_list[c], b->pawn_list[c]};
             const int32_t *list : lists) {
            for (const int32_t *s = list; *s != 0; ++s) {
                const pst_pair &entry =
                    piece_square_value[piece_kind_index[b->cell[*s]]][square_index64[*s]];
                total += opening ? entry.opening : entry.endgame;
            }
        }
    }
    return total;
}

int32_t board_pst_opening_total(const board *b) {
    return pst_total(b, true);
}

int32_t board_pst_endgame_total(const board *b) {
    return pst_total(b, false);
}

void board_refresh_pst_sums(board *b) {
    b->pst_opening = board_pst_opening_total(b);
    b->pst_endgame = board_pst_endgame_total(b);
}

bool board_write_fen(const board *b, char *buffer, int32_t size) {
    if (size < FEN_TEXT_SIZE) {
        return false;
    }
    int32_t n = 0;
    for (int32_t rank = 11; rank >= 4; --rank) {
        int32_t empty = 0;
        for (int32_t file = 4; file <= 11; ++file) {
            const int32_t v = b->cell[rank * 16 + file];
            if (v == PIECE_EMPTY) {
                ++empty;
                continue;
            }
            // A pending run of empty cells must be written before the man that ends it; a run
            // reaching the h file is written after the loop.
            if (empty > 0) {
                buffer[n++] = static_cast<char>('0' + empty);
                empty = 0;
            }
            buffer[n++] = piece_letter(v);
        }
        if (empty > 0) {
            buffer[n++] = static_cast<char>('0' + empty);
        }
        if (rank > 4) {
            buffer[n++] = '/';
        }
    }
    buffer[n++] = ' ';
    buffer[n++] = b->side_to_move == COLOUR_WHITE ? 'w' : 'b';
    buffer[n++] = ' ';
    if (b->castle_rights == 0) {
        buffer[n++] = '-';
    }
    const char castle_letters[4] = {'K', 'Q', 'k', 'q'};
    // The letters stand in the order of the rights bits, so bit 0 writes K and bit 3 writes q.
    for (int32_t bit = 0; bit < 4; ++bit) {
        if (b->castle_rights & (1 << bit)) {
            buffer[n++] = castle_letters[bit];
        }
    }
    buffer[n++] = ' ';
    if (b->ep_target == SQUARE_NONE) {
        buffer[n++] = '-';
    } else {
        // Advances by two only: the terminator written after the square name is overwritten by the
        // clock text.
        square_write_text(b->ep_target, buffer + n, size - n);
        n += 2;
    }
    // At most 82 characters so far; the clock's digits are bounded by the call, not by hope.
    const int written = std::snprintf(buffer + n, static_cast<size_t>(size - n), " %d 1",
                                      static_cast<int>(b->halfmove_clock));
    return written >= 0 && written < size - n;
}
