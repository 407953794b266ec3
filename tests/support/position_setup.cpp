/*
 * Turns moves into text and text back into moves through the engine's own writer and legal-move
 * lookup.
 */
#include "support/position_setup.h"

#include "board/attack.h"
#include "board/evasion.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"

std::string test_move_text(move_code move) {
    char text[MOVE_TEXT_SIZE];
    move_write_text(move, text, sizeof text);
    return text;
}

std::string test_moves_text(const move_list *list) {
    std::string result;
    for (int32_t i = 0; i < list->count; ++i) {
        if (i > 0) {
            result += ' ';
        }
        result += test_move_text(list->moves[i]);
    }
    return result;
}

// The lookup depends on the board's current position, so a sequence needs each move applied before
// the next is looked up.
move_code test_legal_move(board *b, const std::string &text) {
    return movegen_legal_move_named(b, text.c_str(), text.size());
}
