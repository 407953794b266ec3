/*
 * Judges pawn structure from 8-bit rank masks per file and condenses it into a pawn_entry.
 * pawn_compute classifies each pawn by table lookups, sums penalties and bonuses per colour, then
 * stores the weighted difference along with the passed files and lone-file pawns that other
 * evaluation terms read. pawn_probe puts the per-thread hash table in front of it.
 * pawn_bit_tables_init and pawn_setup must both have run before the first probe, since the masks
 * and the rank curve are zero until then.
 */
#include "eval/pawns.h"

#include "board/board.h"
#include "board/geometry.h"
#include "eval/weights.h"
#include "platform/console.h"
#include "platform/options.h"

#include <cstring>

int32_t rank_bit[16];
int32_t ranks_below[16];
int32_t ranks_at_or_below[16];
int32_t ranks_above[16];
int32_t ranks_at_or_above[16];
int32_t next_rank[16];
int32_t next_two_ranks[16];
int32_t next_three_ranks[16];

int32_t mask_lowest_rank[256];
int32_t mask_highest_rank[256];
int32_t mask_bit_count[256];
int32_t mask_mirrored[256];

int32_t passed_rank_curve[16];
int32_t pawn_structure_weight = 256;

pawn_table pawn_tables[thread_cap];

namespace {

constexpr int32_t PAWN_CURVE[16] = {0, 0, 0, 0, 0, 0, 0, 26, 77, 154, 256, 0, 0, 0, 0, 0};

// Gives 0 off the board, so the next-rank tables can look past the 8th rank unchecked: for the
// 7th, next_three_ranks holds just the 8th.
int32_t bit_of_rank(int32_t r) {
    return r >= RANK_1 && r <= RANK_8 ? 1 << (r - RANK_1) : 0;
}

struct colour_sums {
    int32_t opening;
    int32_t endgame;
};

} // namespace

void pawn_bit_tables_init() {
    for (int32_t r = 0; r < 16; ++r) {
        int32_t bit = bit_of_rank(r);
        bool on_board = bit != 0;
        rank_bit[r] = bit;
        ranks_below[r] = on_board ? bit - 1 : 0;
        ranks_at_or_below[r] = on_board ? 2 * bit - 1 : 0;
        ranks_above[r] = on_board ? 255 & ~(2 * bit - 1) : 0;
        ranks_at_or_above[r] = on_board ? 255 & ~(bit - 1) : 0;
        next_rank[r] = on_board ? bit_of_rank(r + 1) : 0;
        next_two_ranks[r] = on_board ? bit_of_rank(r + 1) | bit_of_rank(r + 2) : 0;
        next_three_ranks[r] =
            on_board ? bit_of_rank(r + 1) | bit_of_rank(r + 2) | bit_of_rank(r + 3) : 0;
    }
    for (int32_t m = 0; m < 256; ++m) {
        int32_t lowest = 11, highest = 4, count = 0, mirrored = 0;
        // Running downwards, the last bit seen is the lowest; the upward loop below finds the
        // highest the same way. Mask 18 (ranks 5 and 8) gives lowest 5, highest 8, count 2 and
        // mirrored 72.
        for (int32_t i = 7; i >= 0; --i) {
            if (m & (1 << i)) {
                lowest = 4 + i;
                ++count;
                mirrored |= 1 << (7 - i);
            }
        }
        for (int32_t i = 0; i < 8; ++i) {
            if (m & (1 << i)) {
                highest = 4 + i;
            }
        }
        mask_lowest_rank[m] = lowest;
        mask_highest_rank[m] = highest;
        mask_bit_count[m] = count;
        mask_mirrored[m] = mirrored;
    }
}

void pawn_read_options() {
    pawn_structure_weight = eval_percent_option("Pawn Structure");
}

// Cached entries hold scores already multiplied by the weight, so the tables are forgotten after
// the options are read; otherwise old and new weights would mix.
void pawn_setup() {
    pawn_read_options();
    std::memcpy(passed_rank_curve, PAWN_CURVE, sizeof passed_rank_curve);
    eval_hash_forget_rows(pawn_tables, active_threads);
}

void pawn_tables_create() {
    eval_hash_create_rows(pawn_tables, active_threads, PAWN_TABLE_ENTRIES);
}

void pawn_tables_destroy() {
    eval_hash_destroy_rows(pawn_tables, active_threads);
}

void pawn_table_reset(int32_t thread) {
    eval_hash_reset(&pawn_tables[thread]);
}

int32_t pawn_blend_by_rank(int32_t low, int32_t high, int32_t rank) {
    // Adding 128 rounds to nearest when high is not below low: 10 to 70 on the 4th rank gives 10 +
    // (60 * 26 + 128) / 256 = 16.
    return low + ((high - low) * passed_rank_curve[rank] + 128) / 256;
}

void pawn_compute(pawn_entry *entry, const board *b) {
    colour_sums sums[2] = {};
    int32_t file_set[2] = {0, 0};
    // Flags, passed files and lone-file pawns are written only when they apply, so the entry has
    // to start at zero.
    std::memset(entry, 0, sizeof *entry);

    for (int32_t c = 0; c < 2; ++c) {
        const int32_t *own = b->pawn_ranks_by_file[c];
        const int32_t *theirs = b->pawn_ranks_by_file[c ^ 1];
        for (const int32_t *p = b->pawn_list[c]; *p != 0; ++p) {
            int32_t f = square_file(*p);
            int32_t r = square_relative_rank(*p, c);
            // Enemy masks are mirrored so that both colours' ranks count from this colour's side.
            // For the a- and h-files the neighbour lookups below read the border files, whose
            // masks must be empty.
            int32_t file_mask = own[f] | mask_mirrored[theirs[f]];
            int32_t adj = own[f - 1] | own[f + 1];
            int32_t eadj = mask_mirrored[theirs[f - 1]] | mask_mirrored[theirs[f + 1]];

            file_set[c] |= rank_bit[f];
            if (r == 5) {
                entry->pawn_flags[c] = 1;
            }

            // Only a pawn with an own pawn behind it is charged, so three on a file cost two
            // penalties.
            bool doubled = (own[f] & ranks_below[r]) != 0;
            bool isolated = false, backward = false;
            if (adj == 0) {
                isolated = true;
            } else if ((adj & ranks_at_or_below[r]) == 0) {
                // Every neighbour is ahead: backward unless it can catch up safely.
                backward = true;
                // One step brings it level with a neighbour, provided no pawn stands on that
                // square and no enemy pawn on an adjacent file is one or two ranks ahead. From the
                // second rank the double step gets the same test one rank deeper: d2 can join e4
                // if d3 and d4 hold no pawn and the c- and e-files have no enemy pawn on ranks 3
                // to 5.
                if (adj & next_rank[r]) {
                    backward = (eadj & next_two_ranks[r]) != 0 || (file_mask & next_rank[r]) != 0;
                } else if (r == 5 && (adj & rank_bit[7]) != 0) {
                    backward =
                        (file_mask & next_two_ranks[5]) != 0 || (eadj & next_three_ranks[5]) != 0;
                }
            }
            bool open = (file_mask & ranks_above[r]) == 0;
            bool candidate = false;
            if (open) {
                if ((eadj & ranks_above[r]) == 0) {
                    entry->passed_files[c] |= static_cast<uint8_t>(rank_bit[f]);
                } else {
                    // A candidate needs at least as many helpers level or behind as enemy pawns
                    // ahead on the adjacent files, and at least as many guards as attackers right
                    // now. White d4 and c3 against e6 qualifies (0 and 1); a further enemy pawn on
                    // c6 makes helpers -1.
                    int32_t helpers = mask_bit_count[adj & ranks_at_or_below[r]] -
                                      mask_bit_count[eadj & ranks_above[r]];
                    int32_t close = mask_bit_count[adj & rank_bit[r - 1]] -
                                    mask_bit_count[eadj & rank_bit[r + 1]];
                    candidate = helpers >= 0 && close >= 0;
                }
            }

            colour_sums *s = &sums[c];
            if (doubled) {
                s->opening -= 10;
                s->endgame -= 20;
            }
            if (isolated) {
                s->opening -= open ? 20 : 10;
                s->endgame -= 20;
            }
            if (backward) {
                s->opening -= open ? 16 : 8;
                s->endgame -= 10;
            }
            if (candidate) {
                // On the 5th rank the curve is 77, giving 15 + 5 in the opening and 30 + 10 in the
                // endgame.
                int32_t k = passed_rank_curve[r];
                s->opening += (k * 50 + 128) / 256 + 5;
                s->endgame += (k * 100 + 128) / 256 + 10;
            }
        }
    }

    for (int32_t c = 0; c < 2; ++c) {
        if (mask_bit_count[file_set[c]] != 1) {
            continue;
        }
        const int32_t *own = b->pawn_ranks_by_file[c];
        const int32_t *theirs = b->pawn_ranks_by_file[c ^ 1];
        // File sets use the same bit numbering as rank masks, so the lowest "rank" of the set is
        // the file itself.
        int32_t f = mask_lowest_rank[file_set[c]];
        int32_t rear = mask_lowest_rank[own[f]];
        int32_t eadj = mask_mirrored[theirs[f - 1]] | mask_mirrored[theirs[f + 1]];
        // An enemy pawn ahead on an adjacent file could offer a capture that takes a pawn off the
        // file, so the entry keeps 0.
        if ((eadj & ranks_above[rear]) != 0) {
            continue;
        }
        int32_t lead = mask_highest_rank[own[f]] ^ relative_rank_xor[c];
        // Same layout as a board square: file 8 on rank 8 gives 136. On-board files start at 4, so
        // a real pawn never yields 0.
        entry->lone_file_pawn[c] = static_cast<uint8_t>(f + 16 * lead);
    }

    entry->score_opening =
        static_cast<int16_t>(pawn_structure_weight * (sums[0].opening - sums[1].opening) / 256);
    entry->score_endgame =
        static_cast<int16_t>(pawn_structure_weight * (sums[0].endgame - sums[1].endgame) / 256);
}

// The key stands for the pawns alone, so pawn_compute must read nothing else from the board, or a
// cached entry would be wrong for another position with the same pawns.
void pawn_probe(pawn_entry *entry, const board *b, int32_t thread) {
    eval_hash_probe(&pawn_tables[thread], b->pawn_structure_key, entry,
                    [b](pawn_entry *e) { pawn_compute(e, b); });
}
