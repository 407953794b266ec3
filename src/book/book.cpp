#include "book/book.h"
void book_reset() {}
void book_reload() {}
move_code book_pick_move(board *) {
    return MOVE_NONE;
}
