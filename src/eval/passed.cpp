/*
 * Scores each colour's passed pawns, one per file marked in passed_files by pawn_compute.
 * eval_passed_pawns takes the foremost pawn on the file, picks a base value from the state of its
 * path, adjusts it by both kings' distances and scales it by rank. When the enemy has only his
 * king besides pawns, eval_passer_unstoppable is asked first, and a yes gives by far the largest
 * base.
 */
#include "eval/passed.h"

#include "board/attack.h"
#include "board/board.h"
#include "board/geometry.h"
#include "board/move.h"
#include "board/see.h"
#include "eval/pawns.h"

#include <bit>

namespace {

inline bool rook_file(int32_t file) {
    return file == FILE_A || file == FILE_H;
}

} // namespace

bool eval_passer_unstoppable(const board *b, int32_t colour, int32_t sq) {
    const int32_t enemy = colour ^ 1;
    const int32_t file = square_file(sq);
    const int32_t rank = square_relative_rank(sq, colour);
    const int32_t prom = promotion_row[colour] | file;
    const int32_t own_king = b->piece_list[colour][0];

    // An own man in front blocks the run, so only the escort can make the pawn safe.
    bool blocked = false;
    for (const int32_t *p = b->piece_list[colour]; *p != 0; p++) {
        if (square_file(*p) == file && square_relative_rank(*p, colour) > rank) {
            blocked = true;
            break;
        }
    }
    if (!blocked) {
        // A double step saves a move, so a pawn on its second rank counts from one square ahead. A
        // pawn on e5 needs 3 moves: the enemy king must be more than 3 away from e8, or more than
        // 4 when he is to move.
        const int32_t from = rank == RANK_2 ? sq + pawn_push_step[colour] : sq;
        const int32_t moves = attack_distance(prom, from) + (b->side_to_move == enemy ? 1 : 0);
        if (attack_distance(prom, b->piece_list[enemy][0]) > moves) {
            return true;
        }
    }
    // A king touching both squares escorts the pawn home, except on a rook file, where a king in
    // front of its pawn can be shut in at the edge and block it.
    if (attack_distance(own_king, prom) <= 1 && attack_distance(own_king, sq) <= 1) {
        return !(square_file(own_king) == file && rook_file(file));
    }
    return false;
}

void eval_passed_pawns(const board *b, const pawn_entry *pawns, int32_t opening[2],
                       int32_t endgame[2]) {
    for (int32_t c = 0; c < 2; c++) {
        const int32_t e = c ^ 1;
        int32_t open = 0;
        int32_t end = 0;
        for (uint32_t files = pawns->passed_files[c]; files != 0; files &= files - 1) {
            const int32_t file = FILE_A + std::countr_zero(files);
            const int32_t r = mask_highest_rank[b->pawn_ranks_by_file[c][file]];
            const int32_t sq = ((r ^ relative_rank_xor[c]) << 4) | file;
            const int32_t stop = sq + pawn_push_step[c];

            open += pawn_blend_by_rank(10, 70, r);

            int32_t base = 120;
            if (b->piece_count[e] == 1 && eval_passer_unstoppable(b, c, sq)) {
                base = 920;
            } else if (b->cell[stop] == PIECE_EMPTY) {
                // Coded as a plain push even onto the last rank: the question is only whether
                // the stop square can be held.
                if (!see_move_below(move_make(sq, stop), b, 0)) {
                    base = 180;
                }
            }
            // With base 120, own king 2 away and enemy king 4 away, x = 120 - 10 + 80 = 190; on
            // the 5th rank the blend keeps 57 of it.
            const int32_t x = base - 5 * attack_distance(stop, b->piece_list[c][0]) +
                              20 * attack_distance(stop, b->piece_list[e][0]);
            end += 20;
            if (x > 0) {
                end += pawn_blend_by_rank(0, x, r);
            }
        }
        opening[c] = open;
        endgame[c] = end;
    }
}
