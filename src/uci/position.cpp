#include "uci/position.h"

#include "board/evasion.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "search/records.h"
#include "uci/loop.h"

#include <cstring>

namespace {

inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Plays the moves of the text on the board up to the first token that is not a legal move of
// the position reached; the moves before it stand.
void position_play_moves(board *b, const char *text) {
    const char *cursor = text;
    for (;;) {
        while (is_blank(*cursor)) {
            ++cursor;
        }
        if (*cursor == '\0') {
            return;
        }
        const char *token = cursor;
        while (*cursor != '\0' && !is_blank(*cursor)) {
            ++cursor;
        }
        size_t length = static_cast<size_t>(cursor - token);
        // A controller that ends its lines with CR LF leaves the CR on the last move.
        if (*cursor == '\0' && length > 0 && token[length - 1] == '\r') {
            --length;
        }
        const move_code move = movegen_legal_move_named(b, token, length);
        if (move == MOVE_NONE) {
            return;
        }
        undo_record undo;
        makemove_apply(b, move, &undo);
    }
}

} // namespace

void uci_set_position(char *line) {
    board *root = &current_request.root_board;
    char *fen = std::strstr(line, "fen ");
    char *moves = std::strstr(line, "moves ");
    if (fen != nullptr) {
        // The FEN ends where the move list begins.
        if (moves != nullptr && moves > line) {
            moves[-1] = '\0';
        }
        board_from_fen(root, fen + 4);
    } else {
        board_from_fen(root, uci_start_fen);
    }
    if (moves != nullptr) {
        position_play_moves(root, moves + 6);
    }
}
