#pragma once
// Material evaluation: what the counts of men say (scores, game phase, small-ending codes, draw
// hints and scales, the king-safety switch), cached per thread in the material hash table.
#include "eval/hash_table.h"
#include "platform/build.h"

#include <cstdint>

struct board;

// endgame_kind codes, White's men first.
enum : uint8_t {
    ENDGAME_NONE = 0,
    ENDGAME_KK = 1,
    ENDGAME_KBK = 2,
    ENDGAME_KKB = 3,
    ENDGAME_KNK = 4,
    ENDGAME_KKN = 5,
    ENDGAME_KPK = 6,
    ENDGAME_KKP = 7,
    ENDGAME_KQKQ = 8,
    ENDGAME_KQKP = 9,
    ENDGAME_KPKQ = 10,
    ENDGAME_KRKR = 11,
    ENDGAME_KRKP = 12,
    ENDGAME_KPKR = 13,
    ENDGAME_KBKB = 14,
    ENDGAME_KBKP = 15,
    ENDGAME_KPKB = 16,
    ENDGAME_KBPK = 17,
    ENDGAME_KKBP = 18,
    ENDGAME_KNKN = 19,
    ENDGAME_KNKP = 20,
    ENDGAME_KPKN = 21,
    ENDGAME_KNPK = 22,
    ENDGAME_KKNP = 23,
    ENDGAME_KRPKR = 24,
    ENDGAME_KRKRP = 25,
    ENDGAME_KBPKB = 26,
    ENDGAME_KBKBP = 27,
};

struct material_entry {
    uint32_t key_high; // high half of the kind_count_key; 0 marks an empty slot
    uint8_t endgame_kind;
    uint8_t draw_flags;    // 1: the known-draw test applies; 2: one bishop each, no other pieces
    uint8_t side_flags[2]; // 1, 2, 4: draw hints; 8: the colour's king safety is evaluated
    uint8_t scale[2];      // out of 16, applied when that colour is ahead
    int16_t game_phase;    // 0 with all pieces on the board, 256 with none
    // Wide: nine queens against a bare king at the top "Material" weight leave 16 bits behind.
    int32_t score_opening; // White minus Black, weighted
    int32_t score_endgame;
};

using material_table = eval_hash_table<material_entry>;

constexpr uint32_t MATERIAL_TABLE_ENTRIES = 256;

extern material_table material_tables[thread_cap];

extern int32_t material_weight;           // "Material" as a factor out of 256
extern int32_t exchange_bonus;            // "Quon Exchange Bonus"
extern int32_t king_pawn_endgame_bonus;   // "Quon King Pawn Endgame Bonus"
extern int32_t rook_pawn_endgame_penalty; // "Quon Rook Pawn Endgame Penalty"

void material_read_options();
void material_setup();
void material_tables_create();
void material_tables_destroy();
void material_table_reset(int32_t thread);

// Fills *entry for the board's material, from the thread's table or computed and stored there.
void material_probe(material_entry *entry, const board *b, int32_t thread);

// The entry computed from the twelve counts of men (by kind_index), without touching any table.
void material_compute(material_entry *entry, const int32_t *kind_count);
