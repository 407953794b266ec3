/*
 * Runs the table builders in two fixed sequences: main calls the first before the command loop,
 * uci_late_init the second after setting active_threads, which decides how many pawn and material
 * tables are needed.
 */
#include "uci/startup.h"

#include "board/attack.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "eval/weights.h"

void startup_build_tables() {
    square_tables_init();
    piece_tables_init();
    pawn_bit_tables_init();
    piece_values_init();
    attack_distance_init();
    attack_tables_init();
    makemove_castle_masks_init();
    key_castle_table_init();
}

void startup_evaluation_tables() {
    pawn_setup();
    pawn_tables_create();
    material_setup();
    material_tables_create();
    pst_build();
    eval_setup_tables();
}
