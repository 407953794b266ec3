#include "search/ttable.h"

#include "platform/check.h"
#include "platform/console.h"
#include "platform/options.h"
#include "search/records.h"

#include <new>

ttable shared_ttable;

namespace {

constexpr int32_t CLUSTER_SIZE = 4;
constexpr int32_t SPARE_ENTRIES = CLUSTER_SIZE - 1; // the last cluster runs past 2^k
constexpr uint64_t ENTRY_BYTES = sizeof(ttable_entry);
constexpr uint64_t MEGABYTE = uint64_t{1} << 20;

// The fields of one entry, unpacked from its data word.
struct entry_fields {
    move_code move;
    int32_t depth;
    int32_t generation;
    int32_t bound;
    int32_t score;
};

constexpr uint64_t pack_data(move_code move, int32_t depth, int32_t generation, int32_t bound,
                             int32_t score) {
    // A table-form score leaves 16 bits only for a great advantage at a great height; it is
    // kept at the nearest end rather than wrapped into a score of the other sign.
    const int32_t kept = score > INT16_MAX ? INT16_MAX : score < INT16_MIN ? INT16_MIN : score;
    const uint64_t depth_byte = static_cast<uint8_t>(depth - TTABLE_DEPTH_CLEARED);
    const uint64_t gen_bound = static_cast<uint8_t>((generation << 4) | (bound & 3));
    return uint64_t{move} | depth_byte << 16 | gen_bound << 24 |
           uint64_t{static_cast<uint16_t>(kept)} << 32;
}

constexpr entry_fields unpack_data(uint64_t data) {
    entry_fields f{};
    f.move = static_cast<move_code>(data & 0xFFFF);
    f.depth = static_cast<int32_t>((data >> 16) & 0xFF) + TTABLE_DEPTH_CLEARED;
    f.generation = static_cast<int32_t>((data >> 28) & 0xF);
    f.bound = static_cast<int32_t>((data >> 24) & 3);
    f.score = static_cast<int16_t>(static_cast<uint16_t>(data >> 32));
    return f;
}

// Relaxed accesses suffice: a probe that meets halves of two stores recomputes a key that
// matches neither position (see the header), so what it reads is either one whole store or a
// miss, and nothing else is published through the table.
inline void entry_write(ttable_entry *e, zobrist_key key, uint64_t data) {
    e->data_word.store(data, std::memory_order_relaxed);
    e->key_word.store(key ^ data, std::memory_order_relaxed);
}

inline uint64_t entry_read(const ttable_entry *e, zobrist_key *key) {
    const uint64_t data = e->data_word.load(std::memory_order_relaxed);
    *key = e->key_word.load(std::memory_order_relaxed) ^ data;
    return data;
}

// Lost updates between threads only lower the count; the report clamps what races add.
inline void count_fresh(ttable *table) {
    table->fresh_count.store(table->fresh_count.load(std::memory_order_relaxed) + 1,
                             std::memory_order_relaxed);
}

void set_ages(ttable *table) {
    for (int32_t g = 0; g < TTABLE_GENERATIONS; g++) {
        table->generation_age[g] =
            (table->generation - g + TTABLE_GENERATIONS) % TTABLE_GENERATIONS;
    }
}

// Tries n + 3 entries, halving n down to the smallest table, which must be had.
ttable_entry *allocate_entries(uint32_t *n) {
    const uint32_t smallest = ttable_size_for_hash(TTABLE_HASH_MIN_MB);
    for (; *n > smallest; *n /= 2) {
        void *block = platform_try_malloc((uint64_t{*n} + SPARE_ENTRIES) * ENTRY_BYTES);
        if (block != nullptr) {
            return static_cast<ttable_entry *>(block);
        }
    }
    return static_cast<ttable_entry *>(my_malloc((uint64_t{*n} + SPARE_ENTRIES) * ENTRY_BYTES));
}

} // namespace

uint32_t ttable_size_for_hash(int32_t hash_mb) {
    int32_t mb = hash_mb;
    if (mb >= 0 && mb < TTABLE_HASH_MIN_MB) {
        mb = TTABLE_HASH_DEFAULT_MB;
    } else if (mb < TTABLE_HASH_MIN_MB) {
        mb = TTABLE_HASH_MIN_MB;
    } else if (mb > TTABLE_HASH_MAX_MB) {
        mb = TTABLE_HASH_MAX_MB;
    }
    const uint64_t entries = uint64_t{static_cast<uint32_t>(mb)} * MEGABYTE / ENTRY_BYTES;
    uint32_t n = 1;
    while (uint64_t{n} * 2 <= entries) {
        n *= 2;
    }
    return n;
}

void ttable_init(ttable *table) {
    table->entries = nullptr;
    table->entry_count = 0;
    table->cluster_mask = 0;
    table->generation = 0;
    set_ages(table);
    table->fresh_count.store(0, std::memory_order_relaxed);
}

void ttable_create(ttable *table) {
    uint32_t n = ttable_size_for_hash(option_int("Hash"));
    ttable_entry *entries = allocate_entries(&n);
    platform_advise_random_access(entries, (uint64_t{n} + SPARE_ENTRIES) * ENTRY_BYTES);
    for (uint32_t i = 0; i < n + SPARE_ENTRIES; i++) {
        new (&entries[i]) ttable_entry();
    }
    table->entries = entries;
    table->entry_count = n + SPARE_ENTRIES;
    table->cluster_mask = n - 1;
    ttable_clear(table);
    QUON_CHECK(ttable_valid(table));
}

void ttable_destroy(ttable *table) {
    platform_free(table->entries);
    table->entries = nullptr;
    table->entry_count = 0;
    table->cluster_mask = 0;
}

void ttable_clear(ttable *table) {
    table->generation = 0;
    set_ages(table);
    table->fresh_count.store(0, std::memory_order_relaxed);
    // Key 0, no move, depth -128, generation 0, no bound; the score bits stay as they were.
    // The bounds in locals: the compiler cannot tell that the entry stores leave the header be.
    const uint64_t score_bits = uint64_t{0xFFFF} << 32;
    ttable_entry *const entries = table->entries;
    const uint32_t count = table->entry_count;
    for (uint32_t i = 0; i < count; i++) {
        ttable_entry *e = &entries[i];
        const uint64_t data = e->data_word.load(std::memory_order_relaxed) & score_bits;
        entry_write(e, 0, data);
    }
}

void ttable_new_search(ttable *table) {
    table->generation = (table->generation + 1) % TTABLE_GENERATIONS;
    set_ages(table);
    table->fresh_count.store(0, std::memory_order_relaxed);
    QUON_CHECK(ttable_valid(table));
}

void ttable_store(ttable *table, zobrist_key key, move_code move, int32_t depth, int32_t bound,
                  int32_t score) {
    QUON_CHECK(search_depth_valid(depth));
    ttable_entry *cluster = &table->entries[static_cast<uint32_t>(key) & table->cluster_mask];
    const int32_t generation = table->generation;

    for (int32_t i = 0; i < CLUSTER_SIZE; i++) {
        ttable_entry *e = &cluster[i];
        zobrist_key held;
        const entry_fields old = unpack_data(entry_read(e, &held));
        if (held != key) {
            continue;
        }
        if (old.generation != generation) {
            count_fresh(table);
        }
        uint64_t data;
        if (old.depth > depth) {
            // The deeper result stays; only its age and a missing move are renewed.
            data = pack_data(old.move != MOVE_NONE ? old.move : move, old.depth, generation,
                             old.bound, old.score);
        } else {
            data = pack_data(move != MOVE_NONE ? move : old.move, depth, generation, bound, score);
        }
        entry_write(e, key, data);
        return;
    }

    // An older generation always goes first (an age step outweighs any depth and bound), then
    // the shallowest entry, then the weakest bound; the earliest of equals.
    int32_t victim = 0;
    int32_t victim_value = INT32_MIN;
    int32_t victim_generation = generation;
    for (int32_t i = 0; i < CLUSTER_SIZE; i++) {
        zobrist_key held;
        const entry_fields f = unpack_data(entry_read(&cluster[i], &held));
        const int32_t value = (table->generation_age[f.generation] * 256 - f.depth) * 4 - f.bound;
        if (value > victim_value) {
            victim_value = value;
            victim = i;
            victim_generation = f.generation;
        }
    }
    if (victim_generation != generation) {
        count_fresh(table);
    }
    entry_write(&cluster[victim], key, pack_data(move, depth, generation, bound, score));
}

bool ttable_probe(const ttable *table, zobrist_key key, move_code *move, int32_t *depth,
                  int32_t *bound, int32_t *score) {
    const ttable_entry *cluster = &table->entries[static_cast<uint32_t>(key) & table->cluster_mask];
    for (int32_t i = 0; i < CLUSTER_SIZE; i++) {
        zobrist_key held;
        const uint64_t data = entry_read(&cluster[i], &held);
        if (held == key) {
            const entry_fields f = unpack_data(data);
            *move = f.move;
            *depth = f.depth;
            *bound = f.bound;
            *score = f.score;
            return true;
        }
    }
    return false;
}

double ttable_fill_permille(const ttable *table) {
    if (table->entry_count == 0) {
        return 0.0;
    }
    const double fill =
        table->fresh_count.load(std::memory_order_relaxed) * 1000.0 / table->entry_count;
    return fill < 1000.0 ? fill : 1000.0;
}

void ttable_report_fill(const ttable *table) {
    output_line("info hashfull %.0f", ttable_fill_permille(table));
}

bool ttable_valid(const ttable *table) {
    if (table == nullptr || table->entries == nullptr || table->entry_count == 0 ||
        table->cluster_mask == 0 || table->cluster_mask >= table->entry_count ||
        table->generation < 0 || table->generation >= TTABLE_GENERATIONS) {
        return false;
    }
    for (int32_t g = 0; g < TTABLE_GENERATIONS; g++) {
        if (table->generation_age[g] !=
            (table->generation - g + TTABLE_GENERATIONS) % TTABLE_GENERATIONS) {
            return false;
        }
    }
    return true;
}
