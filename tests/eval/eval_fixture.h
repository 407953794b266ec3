#pragma once
// Shared set-up for the evaluation-table tests: the start-up tables, default options, thread 0's
// hash tables, and boards made from FEN text.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "platform/options.h"
#include "support/board_setup.h"

inline void eval_fixture_tables() {
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    test_board_tables_ready();
    pawn_bit_tables_init();
    option_load_defaults();
    pawn_setup();
    pawn_tables_create();
    material_setup();
    material_tables_create();
    pst_build();
}

// Back to the default weights, re-read by every module as after a "setoption".
inline void eval_fixture_defaults() {
    eval_fixture_tables();
    option_load_defaults();
    pawn_read_options();
    material_read_options();
    pst_build();
}

inline void eval_fixture_set(const char *name, const char *value) {
    option_store(name, value);
    pawn_read_options();
    material_read_options();
    pst_build();
}

inline std::unique_ptr<board> eval_fixture_board(const char *fen) {
    eval_fixture_tables();
    auto b = std::make_unique<board>();
    board_from_fen(b.get(), fen);
    return b;
}

// The FEN of the colour-flipped twin: board mirrored top to bottom, colours and side swapped.
// Castling and en passant are dropped (the tables here never read them).
inline std::string eval_fixture_flip(const std::string &fen) {
    std::string placement = fen.substr(0, fen.find(' '));
    std::string ranks[8];
    int32_t r = 0;
    for (char ch : placement) {
        if (ch == '/')
            ++r;
        else
            ranks[r] += static_cast<char>(std::isupper(static_cast<unsigned char>(ch))
                                              ? std::tolower(static_cast<unsigned char>(ch))
                                              : std::toupper(static_cast<unsigned char>(ch)));
    }
    std::string out;
    for (int32_t i = 7; i >= 0; --i) {
        out += ranks[i];
        if (i > 0)
            out += '/';
    }
    char side = fen[fen.find(' ') + 1];
    out += side == 'w' ? " b - - 0 1" : " w - - 0 1";
    return out;
}
