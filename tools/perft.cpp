// perft DEPTH [FEN]: counts the leaves of the legal move tree, per root move in generation
// order, then the total, the time and the speed. The last ply is counted by the size of the
// legal move list.
#include "board/attack.h"
#include "board/evasion.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/move.h"
#include "uci/startup.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char start_fen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: perft DEPTH [FEN]\n");
        return 2;
    }
    const int depth = std::atoi(argv[1]);
    if (depth < 1 || depth > 20) {
        std::fprintf(stderr, "perft: depth must be 1 to 20\n");
        return 2;
    }
    // The FEN may come as one argument or as its fields.
    std::string fen;
    for (int i = 2; i < argc; ++i) {
        if (!fen.empty()) {
            fen += ' ';
        }
        fen += argv[i];
    }
    if (fen.empty()) {
        fen = start_fen;
    }
    startup_build_tables();
    static board root;
    board_from_fen(&root, fen.c_str());

    const auto started = std::chrono::steady_clock::now();
    move_list list;
    movegen_legal_moves(&list, &root);
    uint64_t total = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        const move_code move = list.moves[i];
        uint64_t count = 1;
        if (depth > 1) {
            undo_record undo;
            makemove_apply(&root, move, &undo);
            count = movegen_perft(&root, depth - 1);
            makemove_revert(&root, move, &undo);
        }
        total += count;
        char text[MOVE_TEXT_SIZE];
        move_write_text(move, text, sizeof text);
        std::printf("%s %" PRIu64 "\n", text, count);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double nps = seconds > 0 ? static_cast<double>(total) / seconds : 0.0;
    std::printf("nodes %" PRIu64 " time %.0f nps %.0f\n", total, seconds * 1000.0, nps);
    return 0;
}
