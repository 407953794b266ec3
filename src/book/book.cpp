#include "book/book.h"

#include "board/evasion.h"
#include "platform/console.h"
#include "platform/options.h"

#include <cstdint>

FILE *book_stream = nullptr;
int64_t book_entry_count = 0;

void book_reset() {
    book_stream = nullptr;
    book_entry_count = 0;
}

void book_open(const char *name) {
    // Opening replaces a book still open, so no handle is ever lost.
    book_close();
    FILE *stream = book_file_open(name);
    if (stream == nullptr) {
        // No book, no message; the count stays as it was, since every reader tests the stream.
        return;
    }
    // No stream buffer: a probe reads its records from the file as it is now, never stale
    // bytes of an earlier probe, so a file that shrank gives no move.
    setvbuf(stream, nullptr, _IONBF, 0);
    const int64_t size = book_file_size(stream);
    if (size < 0) {
        fclose(stream);
        return;
    }
    book_stream = stream;
    book_entry_count = size / BOOK_ENTRY_SIZE;
}

void book_close() {
    if (book_stream != nullptr) {
        // The stream was only read: a failing close loses nothing worth ending the engine for.
        fclose(book_stream);
    }
    book_stream = nullptr;
}

void book_reload() {
    book_close();
    if (option_flag("OwnBook")) {
        book_open(option_text("BookFile"));
    }
}

uint64_t read_integer(const unsigned char *bytes, int32_t byte_count) {
    uint64_t value = 0;
    for (int32_t i = 0; i < byte_count; i++) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

bool read_entry(book_entry *entry, int64_t n) {
    // A read that failed on an earlier probe must not spoil this one.
    clearerr(book_stream);
    unsigned char bytes[BOOK_ENTRY_SIZE];
    if (!book_file_seek(book_stream, n * BOOK_ENTRY_SIZE) ||
        fread(bytes, 1, sizeof bytes, book_stream) != sizeof bytes) {
        return false;
    }
    entry->entry_key = read_integer(bytes, 8);
    entry->book_move = static_cast<uint16_t>(read_integer(bytes + 8, 2));
    entry->weight = static_cast<uint16_t>(read_integer(bytes + 10, 2));
    entry->learn_games = static_cast<uint16_t>(read_integer(bytes + 12, 2));
    entry->learn_points = static_cast<uint16_t>(read_integer(bytes + 14, 2));
    return true;
}

int64_t book_find_key(zobrist_key key) {
    if (book_stream == nullptr || book_entry_count <= 0) {
        return -1;
    }
    // The first record whose key is not below the wanted one.
    int64_t low = 0;
    int64_t high = book_entry_count - 1;
    book_entry entry;
    while (low < high) {
        const int64_t middle = (low + high) / 2;
        if (!read_entry(&entry, middle)) {
            return -1;
        }
        if (entry.entry_key < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (!read_entry(&entry, low) || entry.entry_key != key) {
        return -1;
    }
    return low;
}

// How a record writes the engine's move: castling as the king onto its own rook, a promotion
// with its piece numbered from 1 (knight) to 4 (queen) in bits 12-14.
static uint16_t book_form_of(move_code m) {
    const uint16_t squares = m & BOOK_SQUARES_MASK;
    switch (move_kind(m)) {
    case MOVE_KIND_CASTLE: {
        // The king goes to the g-file beside the rook's h-file, or to the c-file for the a-file.
        const uint16_t to = m & 63;
        const uint16_t rook = (to & 7) == 6 ? (to | 7) : (to & 56);
        return static_cast<uint16_t>((squares & ~63) | rook);
    }
    case MOVE_KIND_PROMOTION:
        return static_cast<uint16_t>(squares | ((((m >> 12) & 3) + 1) << 12));
    default:
        return squares;
    }
}

move_code book_match_move(board *b, uint16_t book_move) {
    move_list list;
    movegen_legal_moves(&list, b);
    for (int32_t i = 0; i < list.count; i++) {
        const move_code m = list.moves[i];
        if ((m & BOOK_SQUARES_MASK) == book_move || book_form_of(m) == book_move) {
            return m;
        }
    }
    return MOVE_NONE;
}

uint64_t book_random_below(uint64_t n) {
    if (n <= INT32_MAX) {
        return static_cast<uint64_t>(platform_random_below(static_cast<int32_t>(n)));
    }
    // Below 2^15 the platform draw is uniform on every build (Windows' rand has no more
    // bits), so five draws give 64 uniform bits. Values under 2^64 mod n are drawn again:
    // they would make the low results likelier.
    constexpr int32_t chunk_bits = 15;
    const uint64_t skew = (0 - n) % n;
    uint64_t bits;
    do {
        bits = 0;
        for (int32_t i = 0; i < 5; i++) {
            bits = (bits << chunk_bits) |
                   static_cast<uint64_t>(platform_random_below(int32_t{1} << chunk_bits));
        }
    } while (bits < skew);
    return bits % n;
}

move_code book_pick_move(board *b) {
    if (book_stream == nullptr || book_entry_count == 0) {
        return MOVE_NONE;
    }
    const zobrist_key key = b->position_key;
    const int64_t first = book_find_key(key);
    if (first < 0) {
        return MOVE_NONE;
    }
    // Each record of the run takes the choice over with chance weight / (weights so far), which
    // leaves every record chance weight / total. 64 bits hold the sum of any run a file can
    // carry short of 2^48 records.
    uint64_t sum = 0;
    uint16_t chosen = 0;
    book_entry entry;
    for (int64_t n = first; n < book_entry_count; n++) {
        if (!read_entry(&entry, n)) {
            return MOVE_NONE;
        }
        if (entry.entry_key != key) {
            break;
        }
        sum += entry.weight;
        if (book_random_below(sum) < entry.weight) {
            chosen = entry.book_move;
        }
    }
    if (chosen == 0) {
        return MOVE_NONE;
    }
    // The drawn record alone decides: when it names no legal move, the position is searched.
    return book_match_move(b, chosen);
}
