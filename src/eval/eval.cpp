#include "eval/eval.h"

#include <algorithm>

#include "board/attack.h"
#include "board/board.h"
#include "board/geometry.h"
#include "eval/endgame.h"
#include "eval/king_safety.h"
#include "eval/material.h"
#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/pst.h"
#include "eval/weights.h"

namespace {

// 16x16 square of a file 0..7 (a..h) and a chess rank 1..8.
constexpr int32_t sq(int32_t file, int32_t rank) {
    return 68 + 16 * (rank - 1) + file;
}
constexpr int32_t A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6, H = 7;

constexpr int32_t WP = 5, BP = 10, WB = 33, BB = 34, WR = 65, BR = 66, WK = 129, BK = 130;

inline int32_t distance(int32_t a, int32_t b) {
    return square_distance[b - a + 119];
}

inline bool same_colour(int32_t a, int32_t b) {
    return ((a ^ b ^ (a >> 4) ^ (b >> 4)) & 1) == 0;
}

// A bishop here is a man with the bishop flag and not the rook flag.
bool has_bishop_on_colour_of(const board *b, int32_t colour, int32_t target) {
    for (const int32_t *p = &b->piece_list[colour][1]; *p != 0; p++) {
        const int32_t code = b->cell[*p];
        if ((code & 32) != 0 && (code & 64) == 0 && same_colour(*p, target))
            return true;
    }
    return false;
}

// Draw hints for the colour: each that holds overwrites its scale, in flag order.
void apply_draw_hints(const board *b, const material_entry *m, const pawn_entry *pe, int32_t colour,
                      int32_t *scale) {
    const int32_t enemy = colour ^ 1;
    const int32_t flags = m->side_flags[colour];
    const int32_t xr = relative_rank_xor[colour];
    const int32_t enemy_king = b->piece_list[enemy][0];
    const int32_t lone = pe->lone_file_pawn[colour];
    if ((flags & 1) && lone != 0) {
        const int32_t file = lone & 15;
        const int32_t prom = promotion_row[colour] | file;
        if ((file == 4 || file == 11) && distance(enemy_king, prom) <= 1 &&
            !has_bishop_on_colour_of(b, colour, prom))
            *scale = 0;
    }
    if ((flags & 2) && lone != 0) {
        const int32_t file = lone & 15;
        const int32_t lead_rank = (lone >> 4) ^ xr;
        if ((enemy_king & 15) == file && ((enemy_king >> 4) ^ xr) > lead_rank &&
            !has_bishop_on_colour_of(b, colour, enemy_king))
            *scale = 1;
    }
    if (flags & 4) {
        const int32_t pawn = b->pawn_list[colour][0];
        if (pawn != 0 && (pawn & 15) == (enemy_king & 15) &&
            ((enemy_king >> 4) ^ xr) > ((pawn >> 4) ^ xr) && ((pawn >> 4) ^ xr) <= 9)
            *scale = 1;
    }
}

// The small endings whose draw rules the evaluation asks; true when the rule sees a draw.
bool draw_rule_holds(const board *b, int32_t kind) {
    int32_t owner;
    switch (kind) {
    case 10:
    case 13:
    case 16:
    case 21:
    case 22:
    case 24:
    case 26:
        owner = 0;
        break;
    case 9:
    case 12:
    case 15:
    case 20:
    case 23:
    case 25:
    case 27:
        owner = 1;
        break;
    default:
        return false;
    }
    int32_t list[8];
    endgame_square_list(list, b, owner);
    const int32_t mover = b->side_to_move ^ owner;
    switch (kind) {
    case 9:
    case 10:
        return endgame_rule_kpkq(list, mover);
    case 12:
    case 13:
        return endgame_rule_kpkr(list, mover);
    case 15:
    case 16:
        return endgame_rule_kpkb(list);
    case 20:
    case 21:
        return endgame_rule_kpkn(list);
    case 22:
    case 23:
        return endgame_rule_knpk(list);
    case 24:
    case 25:
        return endgame_rule_krpkr(list);
    default:
        return endgame_rule_kbpkb(list);
    }
}

} // namespace

void eval_patterns(const board *b, int32_t *opening, int32_t *endgame) {
    const int32_t *cell = b->cell;
    int32_t both = 0;
    int32_t open = 0;
    // A bishop trapped by a pawn costs once per corner, however it got trapped.
    if ((cell[sq(A, 7)] == WB && cell[sq(B, 6)] == BP) ||
        (cell[sq(B, 8)] == WB && cell[sq(C, 7)] == BP))
        both -= 100;
    if ((cell[sq(H, 7)] == WB && cell[sq(G, 6)] == BP) ||
        (cell[sq(G, 8)] == WB && cell[sq(F, 7)] == BP))
        both -= 100;
    if ((cell[sq(A, 2)] == BB && cell[sq(B, 3)] == WP) ||
        (cell[sq(B, 1)] == BB && cell[sq(C, 2)] == WP))
        both += 100;
    if ((cell[sq(H, 2)] == BB && cell[sq(G, 3)] == WP) ||
        (cell[sq(G, 1)] == BB && cell[sq(F, 2)] == WP))
        both += 100;

    if (cell[sq(A, 6)] == WB && cell[sq(B, 5)] == BP)
        both -= 50;
    if (cell[sq(H, 6)] == WB && cell[sq(G, 5)] == BP)
        both -= 50;
    if (cell[sq(A, 3)] == BB && cell[sq(B, 4)] == WP)
        both += 50;
    if (cell[sq(H, 3)] == BB && cell[sq(G, 4)] == WP)
        both += 50;

    if (cell[sq(D, 2)] == WP && cell[sq(D, 3)] != 0 && cell[sq(C, 1)] == WB)
        open -= 50;
    if (cell[sq(E, 2)] == WP && cell[sq(E, 3)] != 0 && cell[sq(F, 1)] == WB)
        open -= 50;
    if (cell[sq(D, 7)] == BP && cell[sq(D, 6)] != 0 && cell[sq(C, 8)] == BB)
        open += 50;
    if (cell[sq(E, 7)] == BP && cell[sq(E, 6)] != 0 && cell[sq(F, 8)] == BB)
        open += 50;

    if ((cell[sq(C, 1)] == WK || cell[sq(B, 1)] == WK) &&
        (cell[sq(A, 1)] == WR || cell[sq(A, 2)] == WR || cell[sq(B, 1)] == WR))
        open -= 50;
    if ((cell[sq(F, 1)] == WK || cell[sq(G, 1)] == WK) &&
        (cell[sq(H, 1)] == WR || cell[sq(H, 2)] == WR || cell[sq(G, 1)] == WR))
        open -= 50;
    if ((cell[sq(C, 8)] == BK || cell[sq(B, 8)] == BK) &&
        (cell[sq(A, 8)] == BR || cell[sq(A, 7)] == BR || cell[sq(B, 8)] == BR))
        open += 50;
    if ((cell[sq(F, 8)] == BK || cell[sq(G, 8)] == BK) &&
        (cell[sq(H, 8)] == BR || cell[sq(H, 7)] == BR || cell[sq(G, 8)] == BR))
        open += 50;

    *opening += both + open;
    *endgame += both;
}

namespace {

inline int32_t blend(int32_t phase, int32_t opening, int32_t endgame) {
    return ((256 - phase) * opening + phase * endgame) / 256;
}

inline int32_t clamp_score(int32_t s) {
    return std::clamp(s, -EVAL_SCORE_BOUND, EVAL_SCORE_BOUND);
}

// The interim score for the side to move; clamped like the full score so that an early exit
// can never pose as a mate.
inline int32_t interim_score(const board *b, int32_t phase, int32_t opening, int32_t endgame) {
    const int32_t s = clamp_score(blend(phase, opening, endgame));
    return b->side_to_move == 0 ? s : -s;
}

} // namespace

void eval_draw_scales(const board *b, const material_entry *material, const pawn_entry *pawns,
                      int32_t scale[2]) {
    scale[0] = material->scale[0];
    scale[1] = material->scale[1];
    apply_draw_hints(b, material, pawns, 0, &scale[0]);
    apply_draw_hints(b, material, pawns, 1, &scale[1]);
    if (draw_rule_holds(b, material->endgame_kind)) {
        scale[0] = 1;
        scale[1] = 1;
    }
    // Hints and rules may only lower what the material allows.
    scale[0] = std::min<int32_t>(scale[0], material->scale[0]);
    scale[1] = std::min<int32_t>(scale[1], material->scale[1]);
    // Bishops on squares of opposite colours halve a full scale only; this never turns a
    // scale to 0, so it may come before the evaluation's test for two zero scales.
    if ((material->draw_flags & 2) != 0 && !same_colour(b->piece_list[0][1], b->piece_list[1][1])) {
        for (int32_t c = 0; c < 2; c++)
            if (scale[c] == 16)
                scale[c] = 8;
    }
}

int32_t eval_position(const board *b, int32_t alpha, int32_t beta, int32_t thread) {
    material_entry material;
    pawn_entry pawns;
    material_probe(&material, b, thread);
    pawn_probe(&pawns, b, thread);

    int32_t scale[2];
    eval_draw_scales(b, &material, &pawns, scale);
    if (scale[0] == 0 && scale[1] == 0)
        return 0;

    const int32_t phase = material.game_phase;
    int32_t opening = b->pst_opening + material.score_opening + pawns.score_opening;
    int32_t endgame = b->pst_endgame + material.score_endgame + pawns.score_endgame;
    if (b->side_to_move == 0) {
        opening += 20;
        endgame += 10;
    } else {
        opening -= 20;
        endgame -= 10;
    }
    eval_patterns(b, &opening, &endgame);

    const bool lazy = lazy_eval_enabled && b->piece_count[0] > 3 && b->piece_count[1] > 3;
    if (lazy) {
        const int32_t s = interim_score(b, phase, opening, endgame);
        if (s - lazy_eval_margin >= beta || s + lazy_eval_margin <= alpha)
            return s;
    }

    int32_t ks[2];
    eval_king_safety(b, &material, ks);
    opening += (ks[0] - ks[1]) * king_safety_weight / 256;

    int32_t passed_open[2];
    int32_t passed_end[2];
    eval_passed_pawns(b, &pawns, passed_open, passed_end);
    opening += (passed_open[0] - passed_open[1]) * passed_pawn_weight / 256;
    endgame += (passed_end[0] - passed_end[1]) * passed_pawn_weight / 256;

    if (lazy) {
        const int32_t s = interim_score(b, phase, opening, endgame);
        if (s - EVAL_LAZY_PIECE_MARGIN >= beta || s + EVAL_LAZY_PIECE_MARGIN <= alpha)
            return s;
    }

    int32_t piece_open[2];
    int32_t piece_end[2];
    eval_pieces(b, &pawns, &material, piece_open, piece_end);
    opening += (piece_open[0] - piece_open[1]) * piece_activity_weight / 256;
    endgame += (piece_end[0] - piece_end[1]) * piece_activity_weight / 256;

    int32_t s = blend(phase, opening, endgame);
    if (s > 0)
        s = s * scale[0] / 16;
    else if (s < 0)
        s = s * scale[1] / 16;
    s = clamp_score(s);
    return b->side_to_move == 0 ? s : -s;
}

void eval_apply_options() {
    pawn_read_options();
    material_read_options();
    pst_build();
    eval_read_options();
    for (int32_t t = 0; t < thread_cap; ++t) {
        pawn_table_reset(t);
        material_table_reset(t);
    }
}
