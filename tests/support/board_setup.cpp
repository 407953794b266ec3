#include "support/board_setup.h"

#include "board/geometry.h"

void test_board_tables_ready() {
    static bool built = false;
    if (built) {
        return;
    }
    built = true;
    square_tables_init();
    piece_tables_init();
    piece_values_init();
}
