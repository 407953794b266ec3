#pragma once
// Option-derived weights of the evaluation proper and its small lookup tables.
#include <cstdint>

// Weights out of 256 and switches, read from the options between searches only.
extern int32_t piece_activity_weight;
extern int32_t king_safety_weight;
extern int32_t passed_pawn_weight;
extern bool lazy_eval_enabled;
extern int32_t lazy_eval_margin;
extern int32_t lazy_mobility_margin; // stored for completeness; the second lazy exit uses 125

// By the mover's colour and the code on a target cell: 1 for an empty cell or an enemy man.
extern int32_t mobility_unit[2][256];
// By piece code: what one attacker of the king zone weighs (knight 1 ... queen 4).
extern int32_t king_attack_unit[256];

// By the number of enemy pieces hitting the king zone; one attacker alone costs nothing.
constexpr int32_t king_attack_weight[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                            254, 255, 256, 256, 256, 256, 256, 256};

constexpr int32_t knight_outpost_bonus[2][64] = {
    {
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 2, 5, 10, 10, 5, 2, 0, //
        0, 2, 5, 10, 10, 5, 2, 0, //
        0, 0, 4, 5,  5,  4, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
    },
    {
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 4, 5,  5,  4, 0, 0, //
        0, 2, 5, 10, 10, 5, 2, 0, //
        0, 2, 5, 10, 10, 5, 2, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
        0, 0, 0, 0,  0,  0, 0, 0, //
    },
};

// [0] opening, [1] endgame, by mobility count.
constexpr int32_t bishop_mobility_score[2][9] = {
    {-20, -15, -10, -5, 0, 5, 10, 15, 20},
    {-20, -15, -10, -5, 0, 5, 10, 15, 20},
};
constexpr int32_t rook_mobility_score[2][15] = {
    {-14, -12, -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 14},
    {-28, -24, -20, -16, -12, -8, -4, 0, 4, 8, 12, 16, 20, 24, 28},
};

// By 11 minus the 16x16 relative rank of the nearest own pawn in front (0: no pawn).
constexpr int32_t shelter_own_file[7] = {72, 70, 64, 54, 40, 22, 0};
constexpr int32_t shelter_side_file[2][7] = {
    {36, 35, 32, 26, 18, 14, 0},
    {36, 35, 32, 27, 19, 9, 0},
};
// By the enemy's leading pawn's relative rank minus 7 (its 4th, 5th or 6th rank).
constexpr int32_t storm_penalty[3] = {10, 20, 30};

// Announced limits of the evaluation options; values outside are clamped where they are read.
constexpr int32_t EVAL_WEIGHT_PERCENT_MAX = 400;
constexpr int32_t EVAL_LAZY_MARGIN_MAX = 900;

// Percentage to a factor out of 256, rounded as the option table's convention says.
int32_t eval_percent_to_weight(int32_t percent);
// A percentage option within its announced limits (0 to EVAL_WEIGHT_PERCENT_MAX, so that no
// weighted term overflows whatever text the controller sends) as a factor out of 256.
int32_t eval_percent_option(const char *name);

void eval_read_options();
void eval_setup_tables();
