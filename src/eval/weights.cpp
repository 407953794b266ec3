#include "eval/weights.h"

#include <algorithm>
#include <cstring>

#include "platform/options.h"

int32_t piece_activity_weight = 256;
int32_t king_safety_weight = 256;
int32_t passed_pawn_weight = 256;
bool lazy_eval_enabled = true;
int32_t lazy_eval_margin = 200;
int32_t lazy_mobility_margin = 125;

int32_t mobility_unit[2][256];
int32_t king_attack_unit[256];

int32_t eval_percent_to_weight(int32_t percent) {
    return (percent * 256 + 50) / 100;
}

// The controller should keep to the announced limits; clamping here keeps every weighted
// term far from overflow whatever text it sends instead.
static int32_t read_clamped(const char *name, int32_t low, int32_t high) {
    return std::clamp(option_int(name), low, high);
}

void eval_read_options() {
    piece_activity_weight =
        eval_percent_to_weight(read_clamped("Piece Activity", 0, EVAL_WEIGHT_PERCENT_MAX));
    king_safety_weight =
        eval_percent_to_weight(read_clamped("King Safety", 0, EVAL_WEIGHT_PERCENT_MAX));
    passed_pawn_weight =
        eval_percent_to_weight(read_clamped("Passed Pawns", 0, EVAL_WEIGHT_PERCENT_MAX));
    lazy_eval_enabled = option_flag("Quon Lazy Eval");
    lazy_eval_margin = read_clamped("Quon Lazy Eval Margin", 0, EVAL_LAZY_MARGIN_MAX);
    lazy_mobility_margin = read_clamped("Quon Lazy Eval Mobility Margin", 0, EVAL_LAZY_MARGIN_MAX);
}

void eval_setup_tables() {
    eval_read_options();
    std::memset(mobility_unit, 0, sizeof mobility_unit);
    std::memset(king_attack_unit, 0, sizeof king_attack_unit);
    // A ray or jump counts when it reaches an empty square or any enemy man, king included.
    constexpr int32_t white_men[6] = {5, 17, 33, 65, 97, 129};
    constexpr int32_t black_men[6] = {10, 18, 34, 66, 98, 130};
    mobility_unit[0][0] = 1;
    mobility_unit[1][0] = 1;
    for (int32_t i = 0; i < 6; i++) {
        mobility_unit[0][black_men[i]] = 1;
        mobility_unit[1][white_men[i]] = 1;
    }
    king_attack_unit[17] = king_attack_unit[18] = 1;
    king_attack_unit[33] = king_attack_unit[34] = 1;
    king_attack_unit[65] = king_attack_unit[66] = 2;
    king_attack_unit[97] = king_attack_unit[98] = 4;
}
