/*
 * Answers check, mate, stalemate and draw questions for the side to move, reading a king's square
 * from slot 0 of its piece list. Mate needs a checker and no legal evasion; stalemate tries the
 * pseudo-legal moves until one keeps the king safe.
 */
#include "board/rules.h"

#include "board/attack.h"
#include "board/evasion.h"
#include "board/legal.h"
#include "board/movegen.h"

bool board_in_check(const board *b) {
    const int32_t side = b->side_to_move;
    return attack_square_attacked(b, b->piece_list[side][0], side ^ 1);
}

bool board_mover_king_safe(const board *b) {
    const int32_t side = b->side_to_move;
    return !attack_square_attacked(b, b->piece_list[side ^ 1][0], side);
}

bool board_checkmated(board *b) {
    check_record checks;
    attack_find_checkers(&checks, b);
    if (checks.checker_count == 0) {
        return false;
    }
    return !movegen_any_legal_evasion(b, &checks);
}

bool board_stalemated(board *b) {
    if (board_in_check(b)) {
        return false;
    }
    move_list list;
    movegen_pseudo_moves(&list, b);
    for (int32_t i = 0; i < list.count; ++i) {
        if (legal_keeps_king_safe(list.moves[i], b)) {
            return false;
        }
    }
    return true;
}

bool board_draw_by_rule(board *b) {
    const int32_t clock = b->halfmove_clock;
    if (clock > 100) {
        return true;
    }
    if (clock == 100) {
        // A mate given on the hundredth half-move stands.
        return !board_checkmated(b);
    }
    if (clock < 4) {
        return false;
    }
    const int32_t n = b->key_history_size;
    const zobrist_key key = b->position_key;
    // Never reach below the first kept key, however the history was trimmed.
    const int32_t reach = clock < n ? clock : n;
    // A repeat needs the same side to move and at least two moves by each side, hence 4 and steps
    // of 2. With clock 7 and 40 kept keys, entries 36 and 34 are compared; one match is enough.
    for (int32_t d = 4; d <= reach; d += 2) {
        if (b->key_history[n - d] == key) {
            return true;
        }
    }
    return false;
}
