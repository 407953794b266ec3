#include "eval/pieces.h"

#include "board/board.h"
#include "board/geometry.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"

#include <cstdlib>

namespace {

// Empty cells along a ray, plus the unit of the cell that ends it; the border stops every ray.
inline int32_t ray_count(const int32_t *cell, const int32_t *unit, int32_t sq, int32_t step) {
    int32_t count = 0;
    int32_t t = sq + step;
    while (cell[t] == PIECE_EMPTY) {
        count++;
        t += step;
    }
    return count + unit[cell[t]];
}

inline bool has_pawn_on_files(const board *b, int32_t colour, int32_t first, int32_t last) {
    for (int32_t f = first; f <= last; f++) {
        if (b->pawn_ranks_by_file[colour][f] != 0) {
            return true;
        }
    }
    return false;
}

// One colour's pieces, the colour known to the compiler so that its pawn codes and push are
// constants of the code.
template <int32_t c>
void eval_pieces_of(const board *b, const pawn_entry *pawns, const material_entry *material,
                    int32_t opening[2], int32_t endgame[2]) {
    const int32_t *cell = b->cell;
    constexpr int32_t e = c ^ 1;
    constexpr int32_t push = pawn_push_step[c];
    constexpr int32_t own_pawn = pawn_code_of_colour[c];
    constexpr int32_t enemy_pawn = pawn_code_of_colour[e];
    const int32_t *unit = mobility_unit[c];
    const int32_t enemy_king = b->piece_list[e][0];
    const int32_t enemy_king_file = square_file(enemy_king);
    // On c's 7th rank a heavy piece counts when it ties down pawns or the king.
    const bool seventh_target =
        (pawns->pawn_flags[e] & 1) != 0 || square_relative_rank(enemy_king, c) == RANK_8;
    int32_t open = 0;
    int32_t end = 0;
    // A knight's endgame charge for enemy pawns on both wings, the same for every knight.
    int32_t knight_wings = 0;
    if (b->kind_count[KIND_WHITE_KNIGHT + c] != 0 && has_pawn_on_files(b, e, FILE_A, FILE_C) &&
        has_pawn_on_files(b, e, FILE_F, FILE_H)) {
        knight_wings = -8;
        const uint32_t passed = pawns->passed_files[e];
        if ((passed & 0x07) != 0 && (passed & 0xE0) != 0) {
            knight_wings -= 8;
        }
    }

    for (const int32_t *p = &b->piece_list[c][1]; *p != 0; p++) {
        const int32_t sq = *p;
        const int32_t code = cell[sq];
        // The code without its colour flags: a single piece flag, or both slider flags.
        switch (code & ~(PIECE_FLAG_WHITE | PIECE_FLAG_BLACK)) {
        case PIECE_FLAG_KNIGHT: {
            int32_t m = -4;
            // The eight jumps by count, before the list's terminator, so that the loop unrolls.
            // A cell that does not count is passed over before its pawn guards are looked at.
            for (int32_t i = 0; i < 8; i++) {
                const int32_t t = sq + knight_steps[i];
                const int32_t u = unit[cell[t]];
                if (u != 0 && cell[t + push - 1] != enemy_pawn &&
                    cell[t + push + 1] != enemy_pawn) {
                    m += u;
                }
            }
            open += 4 * m;
            end += 4 * m;

            const bool left_guard = cell[sq - push - 1] == own_pawn;
            const bool right_guard = cell[sq - push + 1] == own_pawn;
            if (left_guard || right_guard) {
                int32_t outpost = knight_outpost_bonus[c][square_index64[sq]];
                if (left_guard && right_guard) {
                    outpost = outpost * 15 / 8;
                }
                const int32_t attackers =
                    (cell[sq + push - 1] == enemy_pawn) + (cell[sq + push + 1] == enemy_pawn);
                // An enemy pawn one push away threatens unless an own pawn blocks it.
                const int32_t threats =
                    (cell[sq + 2 * push + 1] == enemy_pawn && cell[sq + push + 1] != own_pawn) +
                    (cell[sq + 2 * push - 1] == enemy_pawn && cell[sq + push - 1] != own_pawn);
                int32_t pressure = 0;
                if (attackers == 1) {
                    pressure = -6;
                } else if (attackers == 2) {
                    pressure = -8;
                } else if (threats == 1) {
                    pressure = -3;
                } else if (threats == 2) {
                    pressure = -4;
                }
                open += outpost + pressure;
            }

            end += knight_wings;
            break;
        }
        case PIECE_FLAG_BISHOP: {
            int32_t count =
                ray_count(cell, unit, sq, push - 1) + ray_count(cell, unit, sq, push + 1);
            if (!(cell[sq - push - 1] == own_pawn && cell[sq - push + 1] == own_pawn)) {
                count++;
            }
            open += bishop_mobility_score[0][count];
            end += bishop_mobility_score[1][count];
            break;
        }
        case PIECE_FLAG_ROOK: {
            // The four rays written out: a loop over them stays a loop, and costs.
            const int32_t count = ray_count(cell, unit, sq, rook_steps[0]) +
                                  ray_count(cell, unit, sq, rook_steps[1]) +
                                  ray_count(cell, unit, sq, rook_steps[2]) +
                                  ray_count(cell, unit, sq, rook_steps[3]);
            open += rook_mobility_score[0][count] - 10;
            end += rook_mobility_score[1][count] - 10;
            const int32_t file = square_file(sq);
            if (b->pawn_ranks_by_file[c][file] == 0) {
                open += 10;
                end += 10;
                if (b->pawn_ranks_by_file[e][file] == 0) {
                    open += 10;
                    end += 10;
                }
                if (material->side_flags[e] & 8) {
                    if (file == enemy_king_file) {
                        open += 20;
                    } else if (file == enemy_king_file - 1 || file == enemy_king_file + 1) {
                        open += 10;
                    }
                }
            }
            if (square_relative_rank(sq, c) == RANK_7 && seventh_target) {
                open += 20;
                end += 40;
            }
            break;
        }
        case PIECE_FLAG_SLIDER: {
            const int32_t near = 10 - (std::abs(square_file(sq) - enemy_king_file) +
                                       std::abs(square_rank(sq) - square_rank(enemy_king)));
            open += near;
            end += near;
            if (square_relative_rank(sq, c) == RANK_7 && seventh_target) {
                open += 10;
                end += 20;
            }
            break;
        }
        default:
            break;
        }
    }
    opening[c] = open;
    endgame[c] = end;
}

} // namespace

void eval_pieces(const board *b, const pawn_entry *pawns, const material_entry *material,
                 int32_t opening[2], int32_t endgame[2]) {
    eval_pieces_of<COLOUR_WHITE>(b, pawns, material, opening, endgame);
    eval_pieces_of<COLOUR_BLACK>(b, pawns, material, opening, endgame);
}
