// evaluate [--option NAME=VALUE ...] FEN
// Prints the engine's static evaluation of a position and the material facts behind it.
#include "board/attack.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "eval/endgame.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "platform/options.h"
#include "search/records.h"
#include "uci/init.h"
#include "uci/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage() {
    fputs("usage: evaluate [--option NAME=VALUE ...] FEN\n", stderr);
}

} // namespace

int main(int argc, char **argv) {
    option_load_defaults();
    startup_build_tables();

    std::string fen;
    for (int32_t i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--option") == 0) {
            const char *setting = i + 1 < argc ? argv[i + 1] : nullptr;
            const char *equals = setting != nullptr ? std::strchr(setting, '=') : nullptr;
            if (equals == nullptr) {
                usage();
                return 2;
            }
            // Exactly what a controller's "setoption" does: store, then the re-reads.
            std::string line = "setoption name " + std::string(setting, equals) + " value " +
                               std::string(equals + 1);
            uci_set_option(line.data());
            i++;
            continue;
        }
        // The FEN may come as one argument or as its six fields.
        if (!fen.empty())
            fen += ' ';
        fen += argv[i];
    }
    if (fen.empty()) {
        usage();
        return 2;
    }
    uci_late_init();

    static board position;
    board_from_fen(&position, fen.c_str());

    material_entry material;
    material_probe(&material, &position, 0);
    printf("eval %d\n", eval_position(&position, -30000, 30000, 0));
    printf("phase %d\n", material.game_phase);
    printf("scales %d %d\n", material.scale[0], material.scale[1]);
    printf("endgame-kind %d\n", material.endgame_kind);
    printf("known-draw %d\n", endgame_known_draw(&position, 0) ? 1 : 0);
    return 0;
}
