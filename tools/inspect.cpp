// inspect FEN [MOVE ...]: sets the position up as "position fen" does, plays the moves and
// prints the FEN, the three keys, the number of checkers and the legal move list.
#include "board/attack.h"
#include "board/evasion.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/move.h"
#include "uci/startup.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Long algebraic text of a move: two squares and an optional promotion letter.
bool looks_like_move(const char *text) {
    const size_t n = std::strlen(text);
    return (n == 4 || n == 5) && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' &&
           text[1] <= '8' && text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' && text[3] <= '8';
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: inspect FEN [MOVE ...]\n");
        return 2;
    }
    // The FEN is normally one argument; given as separate fields, they run up to the first
    // argument that reads as a move.
    std::string fen = argv[1];
    int next = 2;
    if (fen.find(' ') == std::string::npos) {
        while (next < argc && !looks_like_move(argv[next])) {
            fen += ' ';
            fen += argv[next++];
        }
    }
    startup_build_tables();
    static board b;
    board_from_fen(&b, fen.c_str());
    for (; next < argc; ++next) {
        const move_code move = movegen_legal_move_named(&b, argv[next], std::strlen(argv[next]));
        if (move == MOVE_NONE) {
            std::fprintf(stderr, "inspect: illegal or unreadable move: %s\n", argv[next]);
            return 2;
        }
        undo_record undo;
        makemove_apply(&b, move, &undo);
    }

    char text[128];
    board_write_fen(&b, text, sizeof text);
    std::printf("fen %s\n", text);
    std::printf("key %016" PRIx64 "\n", static_cast<uint64_t>(b.position_key));
    std::printf("pawn-key %016" PRIx64 "\n", static_cast<uint64_t>(b.pawn_structure_key));
    std::printf("material-key %016" PRIx64 "\n", static_cast<uint64_t>(b.kind_count_key));
    check_record checks;
    attack_find_checkers(&checks, &b);
    std::printf("checkers %d\n", static_cast<int>(checks.checker_count));
    move_list list;
    movegen_legal_moves(&list, &b);
    std::string line = "legal";
    for (int32_t i = 0; i < list.count; ++i) {
        char move_text[MOVE_TEXT_SIZE];
        move_write_text(list.moves[i], move_text, sizeof move_text);
        line += ' ';
        line += move_text;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}
