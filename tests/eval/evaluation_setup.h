#pragma once
// Start-up and option helpers shared by the evaluation tests.
#include "board/attack.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "eval/weights.h"
#include "platform/options.h"
#include "uci/startup.h"

#include <cstdint>
#include <string>

// The fixed tables as main builds them, then the evaluation's part of the deferred set-up.
inline void evaluation_start() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    option_load_defaults();
    startup_build_tables();
    startup_evaluation_tables();
}

// An option stored, then what every "setoption" re-reads (boards set up afterwards take the
// new piece-square values).
inline void evaluation_set_option(const char *name, const char *value) {
    evaluation_start();
    option_store(name, value);
    eval_apply_options();
}

inline void evaluation_defaults() {
    evaluation_start();
    option_load_defaults();
    eval_apply_options();
}

// The position mirrored top to bottom with the colours, the side to move, the castling rights
// and the en-passant square swapped: its evaluation must equal the original's.
inline std::string evaluation_flip_fen(const std::string &fen) {
    std::string fields[6];
    int32_t n = 0;
    for (char ch : fen) {
        if (ch == ' ') {
            if (n < 5)
                n++;
            continue;
        }
        fields[n] += ch;
    }
    std::string ranks[8];
    int32_t r = 0;
    for (char ch : fields[0]) {
        if (ch == '/')
            r++;
        else if (r < 8)
            ranks[r] += ch;
    }
    auto swap_case = [](char ch) {
        if (ch >= 'a' && ch <= 'z')
            return static_cast<char>(ch - 'a' + 'A');
        if (ch >= 'A' && ch <= 'Z')
            return static_cast<char>(ch - 'A' + 'a');
        return ch;
    };
    std::string out;
    for (int32_t i = 7; i >= 0; i--) {
        for (char ch : ranks[i])
            out += swap_case(ch);
        if (i > 0)
            out += '/';
    }
    out += fields[1] == "w" ? " b " : " w ";
    if (fields[2].empty() || fields[2] == "-") {
        out += "-";
    } else {
        // Keep the K, Q, k, q order the FEN reader expects.
        std::string rights;
        for (char want : std::string("KQkq"))
            if (fields[2].find(swap_case(want)) != std::string::npos)
                rights += want;
        out += rights;
    }
    out += ' ';
    if (fields[3].size() == 2)
        out += std::string(1, fields[3][0]) + (fields[3][1] == '3' ? "6" : "3");
    else
        out += "-";
    out += ' ' + (fields[4].empty() ? std::string("0") : fields[4]);
    out += ' ' + (fields[5].empty() ? std::string("1") : fields[5]);
    return out;
}
