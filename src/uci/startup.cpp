#include "uci/startup.h"

#include "board/attack.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "eval/pawns.h"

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
