/*
 * Hands the search one move at a time, generating moves in stages so that a node cut off early
 * doesn't pay for the later ones. A start function sets the position and a place in picker_stages;
 * each next call then runs picker_next, which drains the current list through passes_filter and
 * calls fill_stage when it is empty. The main and quiescence pickers share this loop and differ in
 * the stages they accept. The board must be back in the starting position at each next call,
 * because generation and legality tests read it then.
 */
#include "search/picker.h"

#include "board/evasion.h"
#include "board/legal.h"
#include "board/movegen.h"
#include "board/see.h"
#include "platform/check.h"
#include "search/order.h"

namespace {

// A quiet evasion of the quiescence search sorts below every tactical one.
constexpr int32_t QS_QUIET_EVASION_VALUE = ORDER_QUIET_BASE;

// What the quiescence picker gives the shared loop for a thread: none of its stages reads a
// thread's row, and an index that no row has would show at once (the sanitizer build checks
// the bounds) if one ever did.
constexpr int32_t NO_THREAD = -1;

// The list may hold moves that leave the king in check; passes_filter tests that only when a
// move's turn comes, so moves not reached cost nothing.
void fill_captures(move_picker *picker) {
    move_list *list = &picker->moves;
    const board *b = picker->position;
    list->count = 0;
    movegen_add_captures(list, b);
    movegen_add_en_passant(list, b);
    for (int32_t i = 0; i < list->count; i++) {
        list->values[i] = static_cast<int16_t>(order_capture_value(list->moves[i], b));
    }
    movelist_sort(list);
}

// Uses the same scale as order_move_score: history 0 gives -24000 and 16383 gives -7617, which
// fits the 16-bit value.
void fill_quiets(move_picker *picker, int32_t thread) {
    move_list *list = &picker->moves;
    const board *b = picker->position;
    list->count = 0;
    movegen_add_quiets(list, b);
    movegen_add_castles(list, b);
    const uint16_t *scores = history_score[thread];
    for (int32_t i = 0; i < list->count; i++) {
        list->values[i] =
            static_cast<int16_t>(scores[order_history_index(list->moves[i], b)] + ORDER_QUIET_BASE);
    }
    movelist_sort(list);
}

// Quiet evasions share one value, so no history row is needed. Unlike the main picker's evasions,
// these still pass the king-safety test in passes_filter.
void fill_qs_evasions(move_picker *picker) {
    move_list *list = &picker->moves;
    board *b = picker->position;
    movegen_add_evasions(list, b, picker->checks, false, false);
    for (int32_t i = 0; i < list->count; i++) {
        const move_code move = list->moves[i];
        list->values[i] = static_cast<int16_t>(move_tactical(move, b) ? order_capture_value(move, b)
                                                                      : QS_QUIET_EVASION_VALUE);
    }
    movelist_sort(list);
}

// An absent move is left out, not listed as MOVE_NONE, which the caller would take for the end.
// With both absent the list is empty and picker_next goes on to the next stage. The values stay
// unset because these lists aren't sorted.
void fill_single(move_list *list, move_code first, move_code second) {
    list->count = 0;
    if (first != MOVE_NONE) {
        list->moves[list->count++] = first;
    }
    if (second != MOVE_NONE) {
        list->moves[list->count++] = second;
    }
}

// Relies on the numbering of the stages: those of each picker must lie together between the two
// named ends, and STAGE_END outside both ranges.
bool serves_stage(int32_t stage, bool main_picker) {
    return main_picker ? stage >= STAGE_HASH && stage <= STAGE_QUIETS
                       : stage >= STAGE_QS_EVASIONS && stage <= STAGE_QS_CHECKS;
}

void fill_stage(move_picker *picker, int32_t stage, int32_t thread) {
    switch (stage) {
    case STAGE_HASH:
        fill_single(&picker->moves, picker->hash_move, MOVE_NONE);
        break;
    case STAGE_GOOD_CAPTURES:
        fill_captures(picker);
        // Must be empty before passes_filter starts adding to it for this stage.
        picker->deferred.count = 0;
        break;
    case STAGE_BAD_CAPTURES:
        // The deferred moves were set aside in sorted order, so they need no new sort. This stage
        // has to follow the good captures, which fill the list.
        movelist_copy(&picker->moves, &picker->deferred);
        break;
    case STAGE_KILLERS:
        fill_single(&picker->moves, picker->killer_first, picker->killer_second);
        break;
    case STAGE_QUIETS:
        fill_quiets(picker, thread);
        break;
    case STAGE_QS_EVASIONS:
        fill_qs_evasions(picker);
        break;
    case STAGE_QS_CAPTURES:
        fill_captures(picker);
        break;
    case STAGE_QS_CHECKS:
        movegen_quiet_checks(&picker->moves, picker->position);
        break;
    default:
        break;
    }
}

// Whether the move of the current stage is handed out. The good-captures stage sets aside
// under-promotions and losing captures for the bad-captures stage.
bool passes_filter(move_picker *picker, move_code move, int32_t thread) {
    board *b = picker->position;
    switch (picker->stage) {
    case STAGE_EVASIONS:
        return true;
    case STAGE_HASH:
        // A table move may come from another position, so it must first prove playable here before
        // king safety is asked.
        return legal_pseudo_move(move, b) && legal_keeps_king_safe(move, b);
    case STAGE_GOOD_CAPTURES:
        // Tested before the deferral, so the hash move doesn't come back among the bad captures
        // either.
        if (move == picker->hash_move) {
            return false;
        }
        if (order_tactical_is_bad(move, b)) {
            // Set aside without a king-safety test; the default case makes it when the move comes
            // up again.
            movelist_add(&picker->deferred, move);
            return false;
        }
        return legal_keeps_king_safe(move, b);
    case STAGE_KILLERS:
        // A killer was stored at this height in some other position, so it must be a possible
        // quiet move in this one.
        return move != picker->hash_move && legal_pseudo_quiet(move, b) &&
               legal_keeps_king_safe(move, b);
    case STAGE_QUIETS:
        // These moves have stages of their own. The cheap comparisons come before the king-safety
        // test.
        if (move == picker->hash_move || move == picker->killer_first ||
            move == picker->killer_second || !legal_keeps_king_safe(move, b)) {
            return false;
        }
        picker->history_ratio = history_ratio_of(move, b, thread);
        return true;
    case STAGE_QS_CAPTURES:
        return !order_tactical_is_bad(move, b) && legal_keeps_king_safe(move, b);
    case STAGE_QS_CHECKS:
        // The threshold of 0 drops checks that lose material and keeps those that come out even.
        return !see_move_below(move, b, 0) && legal_keeps_king_safe(move, b);
    default: // bad captures, quiescence evasions
        return legal_keeps_king_safe(move, b);
    }
}

move_code picker_next(move_picker *picker, bool main_picker, int32_t thread) {
    for (;;) {
        while (picker->list_pos < picker->moves.count) {
            const move_code move = picker->moves.moves[picker->list_pos++];
            // Set afresh for each move, so a quiet move's ratio doesn't stick to a move from
            // another stage.
            picker->history_ratio = HISTORY_RATIO_SCALE;
            if (passes_filter(picker, move, thread)) {
                return move;
            }
        }
        // A stage this picker does not serve ends it; stage_pos stays on it, so a picker asked
        // again keeps answering no move instead of reading past its sequence.
        const int32_t stage = picker_stages[picker->stage_pos];
        if (!serves_stage(stage, main_picker)) {
            return MOVE_NONE;
        }
        picker->stage_pos++;
        // passes_filter switches on this field, so it must change together with the list.
        picker->stage = stage;
        fill_stage(picker, stage, thread);
        QUON_CHECK(movelist_valid(&picker->moves));
        picker->list_pos = 0;
    }
}

} // namespace

void order_picker_start(move_picker *picker, board *b, const check_record *checks, int32_t height,
                        move_code hash_move, int32_t thread) {
    picker->position = b;
    picker->checks = checks;
    picker->hash_move = hash_move;
    // The killers are copied because searching the moves handed out can change the slots at this
    // height. The quiet stage must skip the same two moves that the killer stage offered.
    picker->killer_first = killer_moves[thread][height][0];
    picker->killer_second = killer_moves[thread][height][1];
    picker->history_ratio = HISTORY_RATIO_SCALE;
    picker->deferred.count = 0;
    if (checks->checker_count != 0) {
        // The evasions come legal from the generator: no filter is needed on them.
        movegen_add_evasions(&picker->moves, b, checks, true, false);
        QUON_CHECK(movelist_valid(&picker->moves));
        // In check there is one list for everything, so the full scale of order_move_score puts
        // the hash move first and the bad captures last.
        order_score_list(&picker->moves, b, height, hash_move, thread);
        movelist_sort(&picker->moves);
        picker->stage = STAGE_EVASIONS;
        // The list for the first entry has just been filled here, so the sequence goes on from the
        // one after it.
        picker->stage_pos = stages_in_check + 1;
    } else {
        // An empty list makes the first next call load the first stage, so nothing is generated
        // before a move is asked for.
        picker->moves.count = 0;
        picker->stage = STAGE_END;
        picker->stage_pos = stages_main;
    }
    picker->list_pos = 0;
}

move_code order_picker_next(move_picker *picker, int32_t thread) {
    return picker_next(picker, true, thread);
}

void order_qpicker_start(move_picker *picker, board *b, const check_record *checks,
                         bool with_checks) {
    picker->position = b;
    picker->checks = checks;
    picker->hash_move = MOVE_NONE;
    picker->killer_first = MOVE_NONE;
    picker->killer_second = MOVE_NONE;
    picker->history_ratio = HISTORY_RATIO_SCALE;
    picker->deferred.count = 0;
    picker->moves.count = 0;
    picker->stage = STAGE_END;
    // In check the evasion sequence is used whatever with_checks says.
    if (checks->checker_count != 0) {
        picker->stage_pos = stages_qs_in_check;
    } else {
        picker->stage_pos = with_checks ? stages_qs_checks : stages_qs_captures;
    }
    picker->list_pos = 0;
}

move_code order_qpicker_next(move_picker *picker) {
    return picker_next(picker, false, NO_THREAD);
}
