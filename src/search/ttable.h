#pragma once
// The transposition table shared by every search thread: four-entry clusters indexed by the
// position key, aged by a 4-bit generation, sized from "Hash".
#include "board/board.h"
#include "board/move.h"

#include <atomic>
#include <cstdint>

// One entry is two 64-bit words, read and written as relaxed atomics without a lock:
//   data_word: best_move (bits 0-15), stored_depth + 128 (16-23), gen_bound (24-31),
//              stored_score as 16 bits (32-47), bits 48-63 zero;
//   key_word:  the full position key XOR data_word.
// A probe recomputes the key as key_word ^ data_word, so a probe that meets halves of two
// different stores (another thread writing the entry meanwhile) sees a key that matches
// neither position and misses; the key check rejects any torn mix.
struct ttable_entry {
    std::atomic<uint64_t> key_word;
    std::atomic<uint64_t> data_word;
};
static_assert(sizeof(ttable_entry) == 16, "the sizing counts 16 bytes an entry");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "table words need lock-free access");

constexpr int32_t TTABLE_GENERATIONS = 16;
constexpr int32_t TTABLE_DEPTH_CLEARED = -128;
constexpr int32_t TTABLE_DEPTH_HINT = -127; // a move stored from a best line, no result
constexpr int32_t TTABLE_HASH_MIN_MB = 4;
constexpr int32_t TTABLE_HASH_MAX_MB = 1024;
constexpr int32_t TTABLE_HASH_DEFAULT_MB = 16; // what "Hash" 0 to 3 gives

struct ttable {
    ttable_entry *entries;                      // entry_count long; null before the first creation
    uint32_t entry_count;                       // 2^k + 3: the last cluster starts at 2^k - 1
    uint32_t cluster_mask;                      // 2^k - 1
    int32_t generation;                         // 0 to 15
    int32_t generation_age[TTABLE_GENERATIONS]; // searches since generation g was current
    std::atomic<uint32_t> fresh_count;          // entries made current this search: "hashfull"
};

extern ttable shared_ttable;

// The power of two n of the table "Hash" asks for (n + 3 entries): 0 to 3 mean 16 MB, other
// values are clamped to 4..1024.
uint32_t ttable_size_for_hash(int32_t hash_mb);
void ttable_init(ttable *table);
// Sized from "Hash" (0 to 3 mean 16 MB, others clamped to 4..1024). When that much memory
// cannot be had, the largest smaller power of two that can is used instead.
void ttable_create(ttable *table);
void ttable_destroy(ttable *table);
void ttable_clear(ttable *table);
void ttable_new_search(ttable *table);
// score is already in table form; depth may be TTABLE_DEPTH_HINT.
void ttable_store(ttable *table, zobrist_key key, move_code move, int32_t depth, int32_t bound,
                  int32_t score);
// On a hit fills all four outputs (bound is gen_bound & 3, score sign-extended, in table form);
// on a miss writes nothing.
bool ttable_probe(const ttable *table, zobrist_key key, move_code *move, int32_t *depth,
                  int32_t *bound, int32_t *score);
// Asks the memory system for the key's cluster (its four entries span up to two cache lines)
// ahead of the probe, so that the work before the probe hides some of the fetch. A hint only:
// nothing is read or written.
inline void ttable_prefetch(const ttable *table, zobrist_key key) {
    const ttable_entry *cluster = &table->entries[static_cast<uint32_t>(key) & table->cluster_mask];
    __builtin_prefetch(cluster);
    __builtin_prefetch(cluster + 3);
}
// fresh_count / entry_count x 1000, at most 1000.
double ttable_fill_permille(const ttable *table);
// "info hashfull %.0f".
void ttable_report_fill(const ttable *table);
bool ttable_valid(const ttable *table);
