#include "eval/passed.h"

#include <bit>

#include "board/attack.h"
#include "board/board.h"
#include "board/geometry.h"
#include "board/move.h"
#include "board/see.h"
#include "eval/pawns.h"

namespace {

constexpr int32_t RELATIVE_RANK_2 = 5;

inline int32_t distance(int32_t a, int32_t b) {
    return square_distance[b - a + 119];
}

inline bool rook_file(int32_t file) {
    return file == 4 || file == 11;
}

} // namespace

bool eval_passer_unstoppable(const board *b, int32_t colour, int32_t sq) {
    const int32_t enemy = colour ^ 1;
    const int32_t xr = relative_rank_xor[colour];
    const int32_t file = sq & 15;
    const int32_t rank = (sq >> 4) ^ xr;
    const int32_t prom = promotion_row[colour] | file;
    const int32_t own_king = b->piece_list[colour][0];

    // An own man in front blocks the run, so only the escort can make the pawn safe.
    bool blocked = false;
    for (const int32_t *p = b->piece_list[colour]; *p != 0; p++) {
        if ((*p & 15) == file && ((*p >> 4) ^ xr) > rank) {
            blocked = true;
            break;
        }
    }
    if (!blocked) {
        const int32_t from = rank == RELATIVE_RANK_2 ? sq + pawn_push_step[colour] : sq;
        const int32_t moves = distance(prom, from) + (b->side_to_move == enemy ? 1 : 0);
        if (distance(prom, b->piece_list[enemy][0]) > moves)
            return true;
    }
    if (distance(own_king, prom) <= 1 && distance(own_king, sq) <= 1)
        return !((own_king & 15) == file && rook_file(file));
    return false;
}

void eval_passed_pawns(const board *b, const pawn_entry *pawns, int32_t opening[2],
                       int32_t endgame[2]) {
    for (int32_t c = 0; c < 2; c++) {
        const int32_t e = c ^ 1;
        int32_t open = 0;
        int32_t end = 0;
        for (uint32_t files = pawns->passed_files[c]; files != 0; files &= files - 1) {
            const int32_t file = 4 + std::countr_zero(files);
            const int32_t r = mask_highest_rank[b->pawn_ranks_by_file[c][file]];
            const int32_t sq = ((r ^ relative_rank_xor[c]) << 4) | file;
            const int32_t stop = sq + pawn_push_step[c];

            open += pawn_blend_by_rank(10, 70, r);

            int32_t base = 120;
            if (b->piece_count[e] == 1 && eval_passer_unstoppable(b, c, sq)) {
                base = 920;
            } else if (b->cell[stop] == 0) {
                // Coded as a plain push even onto the last rank: the question is only whether
                // the stop square can be held.
                if (see_of_move(move_make(sq, stop), b) >= 0)
                    base = 180;
            }
            const int32_t x = base - 5 * distance(stop, b->piece_list[c][0]) +
                              20 * distance(stop, b->piece_list[e][0]);
            end += 20;
            if (x > 0)
                end += pawn_blend_by_rank(0, x, r);
        }
        opening[c] = open;
        endgame[c] = end;
    }
}
