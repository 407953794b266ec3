#pragma once
// The opening book: a file of 16-byte big-endian records in the published PolyGlot format,
// sorted by key, probed with the position key and read afresh on every probe.
#include "board/board.h"
#include "board/move.h"

#include <cstdint>
#include <cstdio>

// One record as read; the file holds it big-endian in 16 bytes, in this order.
struct book_entry {
    zobrist_key entry_key;
    // Destination in bits 0-5, origin in 6-11 (64-indices), promotion piece in 12-14:
    // 1 knight, 2 bishop, 3 rook, 4 queen.
    uint16_t book_move;
    uint16_t weight;
    uint16_t learn_games;  // read, not used
    uint16_t learn_points; // read, not used
};

constexpr int32_t BOOK_ENTRY_SIZE = 16;
// Origin and destination of a record's move: the same bits as in the engine's move code.
constexpr uint16_t BOOK_SQUARES_MASK = 0x0FFF;

// The open book file, or null. A name that opens but is no regular file leaves it null too.
extern FILE *book_stream;
// Whole records in the file when it was opened; a partial record at the end is never read.
extern int64_t book_entry_count;

void book_reset();
// Silently leaves no book when the file cannot be opened, is no regular file or cannot be
// sized.
void book_open(const char *name);
void book_close();
// Closes the book, then opens "BookFile" again when "OwnBook" is set.
void book_reload();

// Record n of the file, read from the file itself with one seek and one read; false when it
// cannot be read whole (the file may have shrunk since it was opened).
bool read_entry(book_entry *entry, int64_t n);
// The number in byte_count bytes (1 to 8) of a record, most significant first.
uint64_t read_integer(const unsigned char *bytes, int32_t byte_count);

// The number of the first record with the key; -1 when there is none or a read fails.
int64_t book_find_key(zobrist_key key);
// The legal move a book record names: castling as the king onto its own rook, promotions with
// their piece, any move also by its two squares alone. MOVE_NONE when no legal move fits.
move_code book_match_move(board *b, uint16_t book_move);
// 0 <= result < n for n >= 1, 0 for n = 0; every result equally likely. Up to the int32 limit
// this is one platform draw; beyond it the draw is built from 15-bit platform draws.
uint64_t book_random_below(uint64_t n);
// The book move for the position, MOVE_NONE for none: a weighted random choice among the
// records of the position's key, each record with chance weight / total weight.
move_code book_pick_move(board *b);

// The platform half: 64-bit file offsets wherever the C library has them.
// Opens a regular file for reading in byte mode; null, with nothing left open, when the name
// cannot be opened or names no regular file. Never waits on a pipe or a device.
FILE *book_file_open(const char *name);
// The size in bytes, -1 when it cannot be found (a build without 64-bit offsets cannot size a
// file of 2 GiB or more). Moves the file position.
int64_t book_file_size(FILE *stream);
// Moves to the byte offset from the start; false when that fails.
bool book_file_seek(FILE *stream, int64_t offset);
