// book FILE FEN: the opening book's answer for a position. Prints the number of records, every
// record of the position's key (its move as the engine plays it, or the record's own squares
// when no legal move fits, and its weight) and one move drawn as the engine draws it.
#include "book/book.h"

#include "board/board.h"
#include "board/fen.h"
#include "board/move.h"
#include "platform/console.h"
#include "uci/startup.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// A record's move that names no legal move: its squares, then the promotion field when set,
// as a letter for the four pieces and as its number otherwise.
std::string book_raw_text(uint16_t book_move) {
    char squares[MOVE_TEXT_SIZE];
    move_write_text(static_cast<move_code>(book_move & BOOK_SQUARES_MASK), squares, sizeof squares);
    std::string text = squares;
    const int promotion = (book_move >> 12) & 7;
    if (promotion != 0) {
        text += promotion <= 4 ? "nbrq"[promotion - 1] : static_cast<char>('0' + promotion);
    }
    return text;
}

std::string move_text(move_code m) {
    char text[MOVE_TEXT_SIZE];
    move_write_text(m, text, sizeof text);
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: book FILE FEN\n");
        return 2;
    }
    // The FEN may come as one argument or as its six fields.
    std::string fen = argv[2];
    for (int i = 3; i < argc; i++) {
        fen += ' ';
        fen += argv[i];
    }
    startup_build_tables();
    platform_seed_random();
    static board b;
    board_from_fen(&b, fen.c_str());

    book_reset();
    book_open(argv[1]);
    if (book_stream == nullptr) {
        std::fprintf(stderr, "book: no book in %s\n", argv[1]);
        return 2;
    }
    std::printf("records %" PRId64 "\n", book_entry_count);
    std::printf("key %016" PRIx64 "\n", static_cast<uint64_t>(b.position_key));
    const int64_t first = book_find_key(b.position_key);
    book_entry entry;
    for (int64_t n = first; n >= 0 && n < book_entry_count; n++) {
        if (!read_entry(&entry, n) || entry.entry_key != b.position_key) {
            break;
        }
        const move_code m = book_match_move(&b, entry.book_move);
        if (m != MOVE_NONE) {
            std::printf("record %s weight %d\n", move_text(m).c_str(), entry.weight);
        } else {
            std::printf("record %s weight %d unmatched\n", book_raw_text(entry.book_move).c_str(),
                        entry.weight);
        }
    }
    const move_code pick = book_pick_move(&b);
    std::printf("move %s\n", pick == MOVE_NONE ? "none" : move_text(pick).c_str());
    return 0;
}
