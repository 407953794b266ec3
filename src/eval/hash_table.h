#pragma once
// The design the pawn and material tables share: one table per search thread, indexed by the
// low 32 bits of a key, the high 32 bits kept in the entry and compared on every probe; a miss
// computes the entry and always replaces the slot. The counts are kept but never reported.
#include "platform/console.h"

#include <cstdint>
#include <cstring>

// A cache line of its own for each thread's header: its counts change at every probe.
template <typename entry_type> struct alignas(64) eval_hash_table {
    entry_type *entries;
    uint32_t entry_count;
    uint32_t index_mask;
    uint32_t used_count;
    int64_t probe_count;
    int64_t hit_count;
    int64_t store_count;
    int64_t overwrite_count;
};

// entry_count must be a power of two.
template <typename entry_type>
void eval_hash_create(eval_hash_table<entry_type> *table, uint32_t entry_count) {
    table->entry_count = entry_count;
    table->index_mask = entry_count - 1;
    table->entries = static_cast<entry_type *>(my_malloc(entry_count * sizeof(entry_type)));
    std::memset(table->entries, 0, entry_count * sizeof(entry_type));
    table->used_count = 0;
    table->probe_count = table->hit_count = table->store_count = table->overwrite_count = 0;
}

template <typename entry_type> void eval_hash_destroy(eval_hash_table<entry_type> *table) {
    platform_free(table->entries);
    table->entries = nullptr;
    table->entry_count = 0;
    table->index_mask = 0;
}

// Empties the slots and the counts; a table never created stays without entries.
template <typename entry_type> void eval_hash_reset(eval_hash_table<entry_type> *table) {
    if (table->entries != nullptr) {
        std::memset(table->entries, 0, table->entry_count * sizeof(entry_type));
    }
    table->used_count = 0;
    table->probe_count = table->hit_count = table->store_count = table->overwrite_count = 0;
}

// The rows of the first count threads: without entries (until created), created, destroyed.
template <typename entry_type>
void eval_hash_forget_rows(eval_hash_table<entry_type> *tables, int32_t count) {
    for (int32_t t = 0; t < count; ++t) {
        tables[t].entries = nullptr;
        tables[t].entry_count = 0;
        tables[t].index_mask = 0;
    }
}

template <typename entry_type>
void eval_hash_create_rows(eval_hash_table<entry_type> *tables, int32_t count,
                           uint32_t entry_count) {
    for (int32_t t = 0; t < count; ++t) {
        eval_hash_create(&tables[t], entry_count);
    }
}

template <typename entry_type>
void eval_hash_destroy_rows(eval_hash_table<entry_type> *tables, int32_t count) {
    for (int32_t t = 0; t < count; ++t) {
        eval_hash_destroy(&tables[t]);
    }
}

// Fills *entry for the key: a copy of the slot on a hit, else compute(entry) stored in the slot.
template <typename entry_type, typename compute_fn>
inline void eval_hash_probe(eval_hash_table<entry_type> *table, uint64_t key, entry_type *entry,
                            compute_fn compute) {
    uint32_t high = static_cast<uint32_t>(key >> 32);
    entry_type *slot = &table->entries[static_cast<uint32_t>(key) & table->index_mask];
    ++table->probe_count;
    if (slot->key_high == high) {
        ++table->hit_count;
        *entry = *slot;
        return;
    }
    compute(entry);
    entry->key_high = high;
    ++table->store_count;
    if (slot->key_high == 0) {
        ++table->used_count;
    } else {
        ++table->overwrite_count;
    }
    *slot = *entry;
}
