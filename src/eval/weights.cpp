/*
 * Turns evaluation options into integer factors and fills two lookup tables indexed by piece code.
 * eval_setup_tables does both; eval_read_options refreshes only the factors and margins. Option
 * values must already be loaded, because reading one that has no value ends the process.
 */
#include "eval/weights.h"

#include "board/geometry.h"
#include "platform/options.h"

#include <cstring>

// 256 stands for 100 percent, matching the option table's default of "100".
int32_t piece_activity_weight = 256;
int32_t king_safety_weight = 256;
int32_t passed_pawn_weight = 256;
bool lazy_eval_enabled = true;
int32_t lazy_eval_margin = 200;
int32_t lazy_mobility_margin = 125;

int32_t mobility_unit[2][256];
int32_t king_attack_unit[256];

int32_t eval_percent_to_weight(int32_t percent) {
    // Adding 50 before the division rounds to nearest for percentages from 0 up: 100 gives 25650 /
    // 100 = 256, and 33 gives 8498 / 100 = 84.
    return (percent * 256 + 50) / 100;
}

int32_t eval_percent_option(const char *name) {
    return eval_percent_to_weight(option_int_clamped(name, 0, EVAL_WEIGHT_PERCENT_MAX));
}

void eval_read_options() {
    piece_activity_weight = eval_percent_option("Piece Activity");
    king_safety_weight = eval_percent_option("King Safety");
    passed_pawn_weight = eval_percent_option("Passed Pawns");
    lazy_eval_enabled = option_flag("Quon Lazy Eval");
    lazy_eval_margin = option_int_clamped("Quon Lazy Eval Margin", 0, EVAL_LAZY_MARGIN_MAX);
    lazy_mobility_margin =
        option_int_clamped("Quon Lazy Eval Mobility Margin", 0, EVAL_LAZY_MARGIN_MAX);
}

void eval_setup_tables() {
    eval_read_options();
    // Clearing first matters: codes not set below, such as a side's own men, must count 0.
    std::memset(mobility_unit, 0, sizeof mobility_unit);
    std::memset(king_attack_unit, 0, sizeof king_attack_unit);
    // A ray or jump counts when it reaches an empty square or any enemy man, king included.
    mobility_unit[COLOUR_WHITE][PIECE_EMPTY] = 1;
    mobility_unit[COLOUR_BLACK][PIECE_EMPTY] = 1;
    for (int32_t kind = 0; kind < KIND_COUNT; kind++) {
        // A man of the kind's colour is an enemy of the other colour.
        mobility_unit[(kind & 1) ^ 1][kind_piece_code[kind]] = 1;
    }
    // Both colours weigh the same; codes not named here keep 0.
    king_attack_unit[PIECE_WHITE_KNIGHT] = king_attack_unit[PIECE_BLACK_KNIGHT] = 1;
    king_attack_unit[PIECE_WHITE_BISHOP] = king_attack_unit[PIECE_BLACK_BISHOP] = 1;
    king_attack_unit[PIECE_WHITE_ROOK] = king_attack_unit[PIECE_BLACK_ROOK] = 2;
    king_attack_unit[PIECE_WHITE_QUEEN] = king_attack_unit[PIECE_BLACK_QUEEN] = 4;
}
