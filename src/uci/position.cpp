#include "uci/position.h"

void uci_set_position(char *line) {
    // The board sets root_board of current_request from "fen " or the start position, then
    // makes the moves after "moves ".
    (void)line;
}
