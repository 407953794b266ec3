#pragma once
// Shared set-up for the evaluation-table tests: the start-up tables, default options and thread
// 0's hash tables.
#include <cstring>

#include "board/geometry.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "platform/options.h"

inline void eval_fixture_tables() {
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    square_tables_init();
    piece_tables_init();
    pawn_bit_tables_init();
    piece_values_init();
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
