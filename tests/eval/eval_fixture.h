#pragma once
// Boards and placements for the evaluation-table tests; start-up, option changes and colour
// flips come from evaluation_setup.h, which every evaluation test shares.
#include "board/board.h"
#include "board/fen.h"
#include "eval/evaluation_setup.h"

#include <memory>
#include <string>

inline std::unique_ptr<board> eval_fixture_board(const char *fen) {
    evaluation_start();
    auto b = std::make_unique<board>();
    board_from_fen(b.get(), fen);
    return b;
}

// A placement of men by 64-index (0 for an empty square) as FEN placement text.
inline std::string eval_fixture_placement(const char *cells) {
    std::string fen;
    for (int32_t r = 7; r >= 0; --r) {
        int32_t empty = 0;
        for (int32_t f = 0; f < 8; ++f) {
            char ch = cells[r * 8 + f];
            if (!ch) {
                ++empty;
                continue;
            }
            if (empty)
                fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += ch;
        }
        if (empty)
            fen += static_cast<char>('0' + empty);
        if (r)
            fen += '/';
    }
    return fen;
}
