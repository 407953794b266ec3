/*
 * Scores a position by adding up terms from White's point of view, one sum for the opening and one
 * for the endgame, and turns the sign for the side to move only when a score is returned. The
 * material and pawn entries are fetched first, since the draw scales, the phase and later terms
 * are read from them. Cheap terms come next, then king safety and passed pawns, then piece
 * activity, with a possible early return before each of the last two stages. The full path blends
 * the sums by phase, multiplies by the draw scale of the side that is ahead and clamps.
 */
#include "eval/eval.h"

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

#include <algorithm>

namespace {

// The low bits hold the file and the bits from 4 up the row, so the parity of file plus row gives
// the square's colour. A step along a file or a row flips one of the two bits, a diagonal step
// flips both and leaves the result equal.
inline bool same_colour(int32_t a, int32_t b) {
    return ((a ^ b ^ (a >> 4) ^ (b >> 4)) & 1) == 0;
}

// A bishop here is a man with the bishop flag and not the rook flag.
bool has_bishop_on_colour_of(const board *b, int32_t colour, int32_t target) {
    // Slot 0 is the king, so the walk starts at 1 and stops at the closing 0.
    for (const int32_t *p = &b->piece_list[colour][1]; *p != 0; p++) {
        const int32_t code = b->cell[*p];
        if ((code & PIECE_FLAG_BISHOP) != 0 && (code & PIECE_FLAG_ROOK) == 0 &&
            same_colour(*p, target)) {
            return true;
        }
    }
    return false;
}

// Draw hints for the colour: each that holds overwrites its scale, in flag order.
[[gnu::noinline]] void apply_draw_hints(const board *b, const material_entry *m,
                                        const pawn_entry *pe, int32_t colour, int32_t *scale) {
    const int32_t enemy = colour ^ 1;
    const int32_t flags = m->side_flags[colour];
    const int32_t enemy_king = b->piece_list[enemy][0];
    const int32_t lone = pe->lone_file_pawn[colour];
    // Flag 1 means pawns with no helper but bishops. On a rook's file, an enemy king on or next to
    // the promotion square cannot be driven off unless a bishop covers that square's colour, so
    // nothing is left to win.
    if ((flags & 1) && lone != 0) {
        const int32_t file = square_file(lone);
        const int32_t prom = promotion_row[colour] | file;
        if ((file == FILE_A || file == FILE_H) && attack_distance(enemy_king, prom) <= 1 &&
            !has_bishop_on_colour_of(b, colour, prom)) {
            *scale = 0;
        }
    }
    // Here the enemy king stands in front of the pawn on its own file, on a square the bishop
    // cannot attack. When the first hint has also held, its 0 becomes 1, and the evaluation goes
    // on instead of stopping at two zero scales.
    if ((flags & 2) && lone != 0) {
        const int32_t file = square_file(lone);
        const int32_t lead_rank = square_relative_rank(lone, colour);
        if (square_file(enemy_king) == file &&
            square_relative_rank(enemy_king, colour) > lead_rank &&
            !has_bishop_on_colour_of(b, colour, enemy_king)) {
            *scale = 1;
        }
    }
    // Flag 4 means exactly a knight and a pawn, so slot 0 of the pawn list is that pawn. A pawn
    // already on its seventh rank keeps its scale, even with the king in front of it.
    if (flags & 4) {
        const int32_t pawn = b->pawn_list[colour][0];
        const int32_t pawn_rank = square_relative_rank(pawn, colour);
        if (pawn != 0 && square_file(pawn) == square_file(enemy_king) &&
            square_relative_rank(enemy_king, colour) > pawn_rank && pawn_rank <= RANK_6) {
            *scale = 1;
        }
    }
}

} // namespace

void eval_patterns(const board *b, int32_t *opening, int32_t *endgame) {
    const int32_t *cell = b->cell;
    // Amounts in both count in the two phases alike, those in open only in the opening. White's
    // troubles are subtracted and Black's added.
    int32_t both = 0;
    int32_t open = 0;
    // Each pattern needs a bishop of its colour, or the king on its wing: tested first, so that
    // a position without them looks at none of the squares.
    if (b->kind_count[KIND_WHITE_BISHOP] != 0) {
        // A bishop trapped by a pawn costs once per corner, however it got trapped.
        if ((cell[SQUARE_A7] == PIECE_WHITE_BISHOP && cell[SQUARE_B6] == PIECE_BLACK_PAWN) ||
            (cell[SQUARE_B8] == PIECE_WHITE_BISHOP && cell[SQUARE_C7] == PIECE_BLACK_PAWN)) {
            both -= 100;
        }
        // The two corners are tested apart, so two trapped bishops cost 200 together.
        if ((cell[SQUARE_H7] == PIECE_WHITE_BISHOP && cell[SQUARE_G6] == PIECE_BLACK_PAWN) ||
            (cell[SQUARE_G8] == PIECE_WHITE_BISHOP && cell[SQUARE_F7] == PIECE_BLACK_PAWN)) {
            both -= 100;
        }
        if (cell[SQUARE_A6] == PIECE_WHITE_BISHOP && cell[SQUARE_B5] == PIECE_BLACK_PAWN) {
            both -= 50;
        }
        if (cell[SQUARE_H6] == PIECE_WHITE_BISHOP && cell[SQUARE_G5] == PIECE_BLACK_PAWN) {
            both -= 50;
        }
        // Any man on d3, of either colour, keeps the pawn on d2 and so blocks the bishop's way out
        // along that diagonal.
        if (cell[SQUARE_D2] == PIECE_WHITE_PAWN && cell[SQUARE_D3] != 0 &&
            cell[SQUARE_C1] == PIECE_WHITE_BISHOP) {
            open -= 50;
        }
        if (cell[SQUARE_E2] == PIECE_WHITE_PAWN && cell[SQUARE_E3] != 0 &&
            cell[SQUARE_F1] == PIECE_WHITE_BISHOP) {
            open -= 50;
        }
    }
    // The same patterns with the ranks mirrored and the signs turned; a change to White's amounts
    // must be repeated here, or equal positions stop scoring equally for both colours.
    if (b->kind_count[KIND_BLACK_BISHOP] != 0) {
        if ((cell[SQUARE_A2] == PIECE_BLACK_BISHOP && cell[SQUARE_B3] == PIECE_WHITE_PAWN) ||
            (cell[SQUARE_B1] == PIECE_BLACK_BISHOP && cell[SQUARE_C2] == PIECE_WHITE_PAWN)) {
            both += 100;
        }
        if ((cell[SQUARE_H2] == PIECE_BLACK_BISHOP && cell[SQUARE_G3] == PIECE_WHITE_PAWN) ||
            (cell[SQUARE_G1] == PIECE_BLACK_BISHOP && cell[SQUARE_F2] == PIECE_WHITE_PAWN)) {
            both += 100;
        }
        if (cell[SQUARE_A3] == PIECE_BLACK_BISHOP && cell[SQUARE_B4] == PIECE_WHITE_PAWN) {
            both += 50;
        }
        if (cell[SQUARE_H3] == PIECE_BLACK_BISHOP && cell[SQUARE_G4] == PIECE_WHITE_PAWN) {
            both += 50;
        }
        if (cell[SQUARE_D7] == PIECE_BLACK_PAWN && cell[SQUARE_D6] != 0 &&
            cell[SQUARE_C8] == PIECE_BLACK_BISHOP) {
            open += 50;
        }
        if (cell[SQUARE_E7] == PIECE_BLACK_PAWN && cell[SQUARE_E6] != 0 &&
            cell[SQUARE_F8] == PIECE_BLACK_BISHOP) {
            open += 50;
        }
    }

    // A rook shut in by its own king; each side has one king, so its square tells.
    const square_id white_king = b->piece_list[COLOUR_WHITE][0];
    const square_id black_king = b->piece_list[COLOUR_BLACK][0];
    // One charge however many of the three squares hold a rook. The b1 test can match only while
    // the king is on c1.
    if ((white_king == SQUARE_C1 || white_king == SQUARE_B1) &&
        (cell[SQUARE_A1] == PIECE_WHITE_ROOK || cell[SQUARE_A2] == PIECE_WHITE_ROOK ||
         cell[SQUARE_B1] == PIECE_WHITE_ROOK)) {
        open -= 50;
    }
    if ((white_king == SQUARE_F1 || white_king == SQUARE_G1) &&
        (cell[SQUARE_H1] == PIECE_WHITE_ROOK || cell[SQUARE_H2] == PIECE_WHITE_ROOK ||
         cell[SQUARE_G1] == PIECE_WHITE_ROOK)) {
        open -= 50;
    }
    if ((black_king == SQUARE_C8 || black_king == SQUARE_B8) &&
        (cell[SQUARE_A8] == PIECE_BLACK_ROOK || cell[SQUARE_A7] == PIECE_BLACK_ROOK ||
         cell[SQUARE_B8] == PIECE_BLACK_ROOK)) {
        open += 50;
    }
    if ((black_king == SQUARE_F8 || black_king == SQUARE_G8) &&
        (cell[SQUARE_H8] == PIECE_BLACK_ROOK || cell[SQUARE_H7] == PIECE_BLACK_ROOK ||
         cell[SQUARE_G8] == PIECE_BLACK_ROOK)) {
        open += 50;
    }

    *opening += both + open;
    *endgame += both;
}

namespace {

// Phase runs from 0, all opening, to 256, all endgame. With phase 64, opening 40 and endgame 80
// the result is (192 * 40 + 64 * 80) / 256 = 50. The division rounds toward zero, so swapping the
// colours only turns the sign.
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
    // Most material has no draw hint at all: no call for it.
    if ((material->side_flags[0] & 7) != 0) {
        apply_draw_hints(b, material, pawns, 0, &scale[0]);
    }
    if ((material->side_flags[1] & 7) != 0) {
        apply_draw_hints(b, material, pawns, 1, &scale[1]);
    }
    // Most positions are no small ending at all: no call for them.
    if (material->endgame_kind != ENDGAME_NONE &&
        endgame_draw_rule_holds(b, material->endgame_kind)) {
        // A scale of 1 instead of 0 leaves a trace of the score, so that the search can still tell
        // better from worse. Where the material scale is already 0, the minimum below brings the 0
        // back.
        scale[0] = 1;
        scale[1] = 1;
    }
    // Hints and rules may only lower what the material allows.
    scale[0] = std::min<int32_t>(scale[0], material->scale[0]);
    scale[1] = std::min<int32_t>(scale[1], material->scale[1]);
    // Bishops on squares of opposite colours halve a full scale only; this never turns a
    // scale to 0, so it may come before the evaluation's test for two zero scales.
    if ((material->draw_flags & 2) != 0 && !same_colour(b->piece_list[0][1], b->piece_list[1][1])) {
        // This draw flag requires one bishop each and no other piece, which is why slot 1, right
        // behind the king, can be read as the bishop. A scale already below 16 is not halved
        // again.
        for (int32_t c = 0; c < 2; c++) {
            if (scale[c] == 16) {
                scale[c] = 8;
            }
        }
    }
}

int32_t eval_position(const board *b, int32_t alpha, int32_t beta, int32_t thread) {
    material_entry material;
    pawn_entry pawns;
    material_probe(&material, b, thread);
    pawn_probe(&pawns, b, thread);

    int32_t scale[2];
    eval_draw_scales(b, &material, &pawns, scale);
    // The full path would multiply the score by 0 whichever side is ahead, so stopping here
    // changes no result.
    if (scale[0] == 0 && scale[1] == 0) {
        return 0;
    }

    const int32_t phase = material.game_phase;
    // The board carries its piece-square sums along, so no walk over the men is needed here.
    int32_t opening = b->pst_opening + material.score_opening + pawns.score_opening;
    int32_t endgame = b->pst_endgame + material.score_endgame + pawns.score_endgame;
    // A bonus for having the move. It is signed for White here and always ends up in the mover's
    // favour once the final sign is applied.
    if (b->side_to_move == 0) {
        opening += 20;
        endgame += 10;
    } else {
        opening -= 20;
        endgame -= 10;
    }
    eval_patterns(b, &opening, &endgame);

    // An ending with a kind of its own has at most two men beside a king, so this test sends all
    // of them through the full sum and the draw scales.
    const bool lazy = lazy_eval_enabled && b->piece_count[0] > 3 && b->piece_count[1] > 3;
    if (lazy) {
        const int32_t s = interim_score(b, phase, opening, endgame);
        if (s - lazy_eval_margin >= beta || s + lazy_eval_margin <= alpha) {
            return s;
        }
    }

    int32_t ks[2];
    eval_king_safety(b, &material, ks);
    // Both values are 0 or negative: -40 for White and -10 for Black give -30 at weight 256, which
    // means unchanged. Only the opening sum takes it, so it fades as the pieces leave the board.
    opening += (ks[0] - ks[1]) * king_safety_weight / 256;

    int32_t passed_open[2];
    int32_t passed_end[2];
    eval_passed_pawns(b, &pawns, passed_open, passed_end);
    opening += (passed_open[0] - passed_open[1]) * passed_pawn_weight / 256;
    endgame += (passed_end[0] - passed_end[1]) * passed_pawn_weight / 256;

    if (lazy) {
        const int32_t s = interim_score(b, phase, opening, endgame);
        // The score and the window are both for the side to move. With beta 50, a score of 175
        // returns at once, since 175 - 125 reaches beta, while 174 goes on to the piece terms.
        if (s - EVAL_LAZY_PIECE_MARGIN >= beta || s + EVAL_LAZY_PIECE_MARGIN <= alpha) {
            return s;
        }
    }

    int32_t piece_open[2];
    int32_t piece_end[2];
    eval_pieces(b, &pawns, &material, piece_open, piece_end);
    opening += (piece_open[0] - piece_open[1]) * piece_activity_weight / 256;
    endgame += (piece_end[0] - piece_end[1]) * piece_activity_weight / 256;

    int32_t s = blend(phase, opening, endgame);
    // The sign tells who is ahead, and that side's scale is the one that counts. A score of 120
    // becomes 60 at scale 8 and 7 at scale 1.
    if (s > 0) {
        s = s * scale[0] / 16;
    } else if (s < 0) {
        s = s * scale[1] / 16;
    }
    s = clamp_score(s);
    return b->side_to_move == 0 ? s : -s;
}

void eval_apply_options() {
    pawn_read_options();
    material_read_options();
    pst_build();
    eval_read_options();
    // The loop covers every possible thread, not just the active ones; a row without entries gets
    // only its counts cleared. Nothing here takes a lock, so no search may be running meanwhile.
    for (int32_t t = 0; t < thread_cap; ++t) {
        pawn_table_reset(t);
        material_table_reset(t);
    }
}
