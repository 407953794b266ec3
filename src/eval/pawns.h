#pragma once
// Pawn-structure evaluation: the fixed rank and mask tables, the per-thread pawn hash table and
// the entry it caches for a pawn placement.
#include "eval/hash_table.h"
#include "platform/build.h"

#include <cstdint>

struct board;

// Rank tables, by 16x16 rank (4..11; 0 elsewhere). Files share the numbering, so rank_bit also
// gives a file's bit in an 8-bit file set.
extern int32_t rank_bit[16];
extern int32_t ranks_below[16];
extern int32_t ranks_at_or_below[16];
extern int32_t ranks_above[16];
extern int32_t ranks_at_or_above[16];
extern int32_t next_rank[16];
extern int32_t next_two_ranks[16];
extern int32_t next_three_ranks[16];

// Mask tables, by an 8-bit rank (or file) mask.
extern int32_t mask_lowest_rank[256];  // 11 for an empty mask
extern int32_t mask_highest_rank[256]; // 4 for an empty mask
extern int32_t mask_bit_count[256];
extern int32_t mask_mirrored[256]; // the same ranks seen from the other colour

// By relative rank: 26, 77, 154, 256 for the 4th to 7th ranks, 0 elsewhere.
extern int32_t passed_rank_curve[16];

// "Pawn Structure" as a factor out of 256.
extern int32_t pawn_structure_weight;

struct pawn_entry {
    uint32_t key_high;     // high half of the pawn_structure_key; 0 marks an empty slot
    int16_t score_opening; // White minus Black, weighted
    int16_t score_endgame;
    uint8_t pawn_flags[2];     // 1: the colour has a pawn on its own second rank
    uint8_t passed_files[2];   // files of the colour's passed pawns, bit 0 = a-file
    uint8_t lone_file_pawn[2]; // file | 16 x board rank of the leading pawn, or 0
};
static_assert(sizeof(pawn_entry) == 16, "the pawn table holds 16-byte entries");

using pawn_table = eval_hash_table<pawn_entry>;

constexpr uint32_t PAWN_TABLE_ENTRIES = 16384;

extern pawn_table pawn_tables[thread_cap];

void pawn_bit_tables_init();
void pawn_read_options();
void pawn_setup();
void pawn_tables_create();
void pawn_tables_destroy();
void pawn_table_reset(int32_t thread);

// Fills *entry for the board's pawns, from the thread's table or computed and stored there.
void pawn_probe(pawn_entry *entry, const board *b, int32_t thread);

// Asks the memory system for the slot pawn_probe will read for this pawn key, so that the work
// of a node before its evaluation hides the fetch. A hint only: the table is not changed.
inline void pawn_prefetch(uint64_t pawn_structure_key, int32_t thread) {
    const pawn_table *table = &pawn_tables[thread];
    __builtin_prefetch(
        &table->entries[static_cast<uint32_t>(pawn_structure_key) & table->index_mask]);
}

// The entry computed from scratch, without touching any table.
void pawn_compute(pawn_entry *entry, const board *b);

// low on the 2nd and 3rd ranks rising to high on the 7th, by relative 16x16 rank.
int32_t pawn_blend_by_rank(int32_t low, int32_t high, int32_t rank);
