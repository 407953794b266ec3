#include "search/ttable.h"

#include "platform/options.h"
#include "search/records.h"
#include "search/score.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

ttable table;

// One probe's four outputs.
struct probed {
    bool hit;
    move_code move;
    int32_t depth;
    int32_t bound;
    int32_t score;
};

probed probe(zobrist_key key) {
    probed p{false, 0, 0, 0, 0};
    p.hit = ttable_probe(&table, key, &p.move, &p.depth, &p.bound, &p.score);
    return p;
}

// What an entry holds, read through its documented layout.
zobrist_key slot_key(uint32_t index) {
    const ttable_entry *e = &table.entries[index];
    return e->key_word.load() ^ e->data_word.load();
}
int32_t slot_generation(uint32_t index) {
    return static_cast<int32_t>((table.entries[index].data_word.load() >> 28) & 15);
}

class TtableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        option_load_defaults();
        option_store("Hash", "4");
        ttable_init(&table);
        ttable_create(&table);
    }
    void TearDown() override {
        ttable_destroy(&table);
    }
};

// A key whose cluster begins at the index; the high word tells keys of one cluster apart.
constexpr zobrist_key key_at(uint32_t index, uint32_t high) {
    return (zobrist_key{high} << 32) | index;
}

TEST_F(TtableTest, CreatedEmptyAndValid) {
    EXPECT_TRUE(ttable_valid(&table));
    EXPECT_EQ(table.entry_count, (1u << 18) + 3);
    EXPECT_EQ(table.cluster_mask, (1u << 18) - 1);
    EXPECT_EQ(table.generation, 0);
    EXPECT_FALSE(probe(key_at(77, 5)).hit);
    EXPECT_EQ(ttable_fill_permille(&table), 0.0);
    ttable_destroy(&table);
    EXPECT_EQ(table.entries, nullptr);
    EXPECT_EQ(table.entry_count, 0u);
    EXPECT_FALSE(ttable_valid(&table));
    ttable_init(&table);
    EXPECT_FALSE(ttable_valid(&table));
    ttable_create(&table);
}

TEST_F(TtableTest, FirstStoreOfASearchTakesTheClusterHead) {
    ttable_new_search(&table);
    const zobrist_key key = key_at(1000, 0xABCDEF);
    ttable_store(&table, key, 0x1234, 7, BOUND_LOWER, -30002);
    EXPECT_EQ(slot_key(1000), key);
    EXPECT_EQ(slot_generation(1000), 1);
    const probed p = probe(key);
    ASSERT_TRUE(p.hit);
    EXPECT_EQ(p.move, 0x1234);
    EXPECT_EQ(p.depth, 7);
    EXPECT_EQ(p.bound, BOUND_LOWER);
    EXPECT_EQ(p.score, -30002); // table form, sign-extended
}

// A second store for a key already held updates that entry in place.
struct update_case {
    int32_t old_depth, old_bound, old_score;
    move_code old_move;
    int32_t new_depth, new_bound, new_score;
    move_code new_move;
    int32_t depth, bound, score; // what the probe then gives
    move_code move;
};

constexpr update_case update_cases[] = {
    // A deeper stored result keeps depth, bound and score; its move stays when it has one.
    {8, BOUND_EXACT, 120, 0x111, 5, BOUND_LOWER, -40, 0x222, 8, BOUND_EXACT, 120, 0x111},
    {8, BOUND_EXACT, 120, 0, 5, BOUND_LOWER, -40, 0x222, 8, BOUND_EXACT, 120, 0x222},
    // Equal or smaller stored depth: the new data replace the old; a new move 0 keeps the old.
    {5, BOUND_EXACT, 120, 0x111, 5, BOUND_UPPER, -40, 0x222, 5, BOUND_UPPER, -40, 0x222},
    {3, BOUND_EXACT, 120, 0x111, 9, BOUND_LOWER, 77, 0, 9, BOUND_LOWER, 77, 0x111},
    // A move hint never replaces a real result, and supplies its move only where none was.
    {0, BOUND_UPPER, 300, 0x111, TTABLE_DEPTH_HINT, BOUND_NONE, -SCORE_LIMIT, 0x222, 0, BOUND_UPPER,
     300, 0x111},
    {-1, BOUND_LOWER, 300, 0, TTABLE_DEPTH_HINT, BOUND_NONE, -SCORE_LIMIT, 0x222, -1, BOUND_LOWER,
     300, 0x222},
    // A real result replaces a hint.
    {TTABLE_DEPTH_HINT, BOUND_NONE, -SCORE_LIMIT, 0x222, 0, BOUND_EXACT, 15, 0, 0, BOUND_EXACT, 15,
     0x222},
};

TEST_F(TtableTest, UpdateOfAHeldKey) {
    for (const update_case &c : update_cases) {
        ttable_clear(&table);
        ttable_new_search(&table);
        const zobrist_key key = key_at(5000, 99);
        ttable_store(&table, key, c.old_move, c.old_depth, c.old_bound, c.old_score);
        ttable_new_search(&table);
        ttable_store(&table, key, c.new_move, c.new_depth, c.new_bound, c.new_score);
        const probed p = probe(key);
        ASSERT_TRUE(p.hit);
        EXPECT_EQ(p.depth, c.depth) << c.old_depth << " then " << c.new_depth;
        EXPECT_EQ(p.bound, c.bound) << c.old_depth << " then " << c.new_depth;
        EXPECT_EQ(p.score, c.score) << c.old_depth << " then " << c.new_depth;
        EXPECT_EQ(p.move, c.move) << c.old_depth << " then " << c.new_depth;
        // Whatever was kept, the entry now belongs to the current search, in one place.
        EXPECT_EQ(slot_generation(5000), table.generation);
        EXPECT_NE(slot_key(5001), key);
    }
}

// Four keys fill one cluster; a fifth replaces the one the rules name.
struct replace_case {
    int32_t depth[4];
    int32_t bound[4];
    bool older[4]; // stored one search before the others
    int32_t replaced;
};

constexpr replace_case replace_cases[] = {
    {{5, 3, 7, 3}, {3, 3, 3, 3}, {}, 1}, // shallowest, earliest of equals
    {{4, 4, 4, 4}, {3, 2, 1, 3}, {}, 2}, // upper before lower before exact
    {{4, 4, 4, 4}, {3, 2, 3, 3}, {}, 1},
    {{4, 4, 4, 4}, {3, 3, 3, 3}, {}, 0},
    {{6, TTABLE_DEPTH_HINT, 0, 2}, {3, 0, 1, 3}, {}, 1},           // a hint goes before any result
    {{1, 1, 60, 1}, {0, 0, 3, 0}, {false, false, true, false}, 2}, // any age beats depth
    {{60, 60, 60, 60}, {3, 3, 3, 3}, {false, true, true, false}, 1},
};

TEST_F(TtableTest, ReplacementOrder) {
    for (const replace_case &c : replace_cases) {
        ttable_clear(&table);
        ttable_new_search(&table);
        const uint32_t head = 4242;
        for (int32_t i = 0; i < 4; i++) {
            if (c.older[i]) {
                ttable_store(&table, key_at(head, 10 + i), static_cast<move_code>(i + 1),
                             c.depth[i], c.bound[i], 0);
            }
        }
        ttable_new_search(&table);
        // The rest of the cluster fills in order: the older entries are held already, so the
        // newer ones land on the cleared entries.
        for (int32_t i = 0; i < 4; i++) {
            if (!c.older[i]) {
                ttable_store(&table, key_at(head, 10 + i), static_cast<move_code>(i + 1),
                             c.depth[i], c.bound[i], 0);
            }
        }
        // Put each key in its planned slot: store order can differ from slot order.
        for (int32_t i = 0; i < 4; i++) {
            ASSERT_TRUE(probe(key_at(head, 10 + i)).hit);
        }
        int32_t slot_of[4];
        for (int32_t i = 0; i < 4; i++) {
            for (int32_t s = 0; s < 4; s++) {
                if (slot_key(head + s) == key_at(head, 10 + i)) {
                    slot_of[i] = s;
                }
            }
        }
        ttable_store(&table, key_at(head, 50), 0x777, 2, BOUND_EXACT, 0);
        ASSERT_TRUE(probe(key_at(head, 50)).hit);
        int32_t gone = -1;
        for (int32_t i = 0; i < 4; i++) {
            if (!probe(key_at(head, 10 + i)).hit) {
                EXPECT_EQ(gone, -1) << "two entries replaced";
                gone = i;
            }
        }
        EXPECT_EQ(gone, c.replaced) << "case replacing " << c.replaced;
        if (gone >= 0) {
            EXPECT_EQ(slot_key(head + slot_of[gone]), key_at(head, 50));
        }
    }
}

TEST_F(TtableTest, KeysDifferingAboveBit31ShareAClusterButNeverMatch) {
    const zobrist_key a = 0x0000000100012345ull;
    const zobrist_key b = a ^ (1ull << 40);
    const zobrist_key c = a ^ (1ull << 63);
    ttable_store(&table, a, 0x100, 3, BOUND_EXACT, 11);
    ttable_store(&table, b, 0x200, 4, BOUND_UPPER, 22);
    EXPECT_FALSE(probe(c).hit);
    const uint32_t head = static_cast<uint32_t>(a) & table.cluster_mask;
    EXPECT_EQ(slot_key(head), a);
    EXPECT_EQ(slot_key(head + 1), b);
    EXPECT_EQ(probe(a).move, 0x100);
    EXPECT_EQ(probe(a).score, 11);
    EXPECT_EQ(probe(b).move, 0x200);
    EXPECT_EQ(probe(b).score, 22);
}

TEST_F(TtableTest, ProbeMissLeavesOutputsUntouched) {
    ttable_store(&table, key_at(9, 1), 0x100, 3, BOUND_EXACT, 11);
    move_code move = 0x4321;
    int32_t depth = -55, bound = 77, score = 12345;
    EXPECT_FALSE(ttable_probe(&table, key_at(9, 2), &move, &depth, &bound, &score));
    EXPECT_EQ(move, 0x4321);
    EXPECT_EQ(depth, -55);
    EXPECT_EQ(bound, 77);
    EXPECT_EQ(score, 12345);
}

TEST_F(TtableTest, ScoresSaturateIntoSixteenBits) {
    const int32_t scores[] = {40000, -40000, INT16_MAX, INT16_MIN, -30255, 30255, 0, -1};
    const int32_t kept[] = {INT16_MAX, INT16_MIN, INT16_MAX, INT16_MIN, -30255, 30255, 0, -1};
    for (int32_t i = 0; i < 8; i++) {
        ttable_store(&table, key_at(300 + 8 * i, 1), 0x100, 5, BOUND_EXACT, scores[i]);
        EXPECT_EQ(probe(key_at(300 + 8 * i, 1)).score, kept[i]) << scores[i];
    }
}

TEST_F(TtableTest, GenerationsComeBackAfterSixteenSearches) {
    int32_t before[TTABLE_GENERATIONS];
    for (int32_t round = 0; round < 3; round++) {
        const int32_t generation = table.generation;
        for (int32_t g = 0; g < TTABLE_GENERATIONS; g++) {
            before[g] = table.generation_age[g];
        }
        for (int32_t i = 0; i < 16; i++) {
            ttable_new_search(&table);
            ASSERT_TRUE(ttable_valid(&table));
            EXPECT_EQ(table.generation_age[table.generation], 0);
            EXPECT_EQ(table.generation_age[(table.generation + 1) % 16], 15);
            EXPECT_EQ(ttable_fill_permille(&table), 0.0);
        }
        EXPECT_EQ(table.generation, generation);
        for (int32_t g = 0; g < TTABLE_GENERATIONS; g++) {
            EXPECT_EQ(table.generation_age[g], before[g]) << g;
        }
        ttable_new_search(&table); // the next round starts elsewhere
    }
    // Clearing goes back to generation 0 and empties every entry.
    ttable_store(&table, key_at(12, 3), 0x100, 3, BOUND_EXACT, 11);
    ttable_clear(&table);
    EXPECT_EQ(table.generation, 0);
    EXPECT_EQ(table.generation_age[1], 15);
    EXPECT_TRUE(ttable_valid(&table));
    EXPECT_FALSE(probe(key_at(12, 3)).hit);
}

TEST_F(TtableTest, FillCountsEachEntryOncePerSearch) {
    ttable_new_search(&table);
    // The same key again and again counts once.
    for (int32_t i = 0; i < 10; i++) {
        ttable_store(&table, key_at(64, 1), 0x100, i, BOUND_EXACT, 0);
    }
    EXPECT_EQ(table.fresh_count.load(), 1u);
    // Far more keys than entries: each entry is made current at most once.
    std::mt19937_64 random(12345);
    for (uint32_t i = 0; i < 3 * table.entry_count; i++) {
        ttable_store(&table, random(), 0x100, static_cast<int32_t>(random() % 64), BOUND_EXACT, 0);
    }
    EXPECT_LE(table.fresh_count.load(), table.entry_count);
    EXPECT_GT(ttable_fill_permille(&table), 900.0);
    EXPECT_LE(ttable_fill_permille(&table), 1000.0);
    // An entry of the last search refreshed by a store counts again in the new one.
    ttable_new_search(&table);
    EXPECT_EQ(ttable_fill_permille(&table), 0.0);
    ttable_store(&table, key_at(64, 1), 0x100, 40, BOUND_EXACT, 0);
    EXPECT_EQ(table.fresh_count.load(), 1u);
    // A count that concurrent stores pushed past the entries still reports 1000.
    table.fresh_count.store(table.entry_count + 50);
    EXPECT_EQ(ttable_fill_permille(&table), 1000.0);
}

TEST_F(TtableTest, FillReportLine) {
    ttable_new_search(&table);
    for (uint32_t i = 0; i < 262; i++) {
        ttable_store(&table, key_at(i * 1000, 1), 0x100, 1, BOUND_EXACT, 0);
    }
    ::testing::internal::CaptureStdout();
    ttable_report_fill(&table); // 262 of 262147 entries
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "info hashfull 1\n");
}

// Halves of two stores in one entry, as a probe racing another thread's store may read them,
// give a key that matches neither position.
TEST_F(TtableTest, TornMixOfTwoEntriesIsRejected) {
    const zobrist_key a = key_at(800, 0x1111);
    const zobrist_key b = key_at(900, 0x2222);
    ttable_store(&table, a, 0x100, 5, BOUND_EXACT, 40);
    ttable_store(&table, b, 0x200, 6, BOUND_LOWER, -70);
    ttable_entry *ea = &table.entries[800];
    ttable_entry *eb = &table.entries[900];
    const uint64_t a_key = ea->key_word.load(), a_data = ea->data_word.load();
    const uint64_t b_key = eb->key_word.load(), b_data = eb->data_word.load();
    ea->data_word.store(b_data);
    eb->data_word.store(a_data);
    EXPECT_FALSE(probe(a).hit);
    EXPECT_FALSE(probe(b).hit);
    ea->key_word.store(b_key);
    ea->data_word.store(a_data);
    EXPECT_FALSE(probe(a).hit);
    EXPECT_FALSE(probe(b).hit);
    // Each entry whole again is found again.
    ea->key_word.store(a_key);
    eb->key_word.store(b_key);
    eb->data_word.store(b_data);
    EXPECT_EQ(probe(a).score, 40);
    EXPECT_EQ(probe(b).score, -70);
}

// A store's depth is a remaining depth of the search or the move-hint depth. In a build with
// the contract checks, a depth beyond them (one past the deepest iteration, the cleared mark)
// ends the program with the check's line; elsewhere nothing tests it.
using TtableDeathTest = TtableTest;

TEST_F(TtableDeathTest, StoreBeyondTheSearchDepthsFailsItsCheck) {
#if !defined(QUON_CHECKS)
    GTEST_SKIP() << "contract checks are compiled out of this build (configure with "
                    "-DQUON_CHECKS=ON, as make sanitize and make tsan do)";
#else
    for (const int32_t depth : {ITERATION_LIMIT + 1, TTABLE_DEPTH_CLEARED}) {
        EXPECT_DEATH(ttable_store(&table, key_at(700, 1), 0x100, depth, BOUND_EXACT, 0),
                     "check failed: search_depth_valid\\(depth\\)")
            << depth;
    }
#endif
}

struct size_case {
    int32_t hash;
    uint32_t n;
};

constexpr size_case size_cases[] = {
    {0, 1u << 20},    {1, 1u << 20},       {3, 1u << 20},    {4, 1u << 18},    {5, 1u << 18},
    {7, 1u << 18},    {8, 1u << 19},       {16, 1u << 20},   {100, 1u << 22},  {1023, 1u << 25},
    {1024, 1u << 26}, {1025, 1u << 26},    {2047, 1u << 26}, {2048, 1u << 26}, {INT_MAX, 1u << 26},
    {-1, 1u << 18},   {INT_MIN, 1u << 18},
};

TEST(TtableSizeTest, SizesFromHash) {
    for (const size_case &c : size_cases) {
        EXPECT_EQ(ttable_size_for_hash(c.hash), c.n) << c.hash;
    }
}

TEST(TtableSizeTest, CreateReadsHash) {
    option_load_defaults();
    const char *values[] = {"0", "3", "4", "-20", "5"};
    const uint32_t n[] = {1u << 20, 1u << 20, 1u << 18, 1u << 18, 1u << 18};
    for (int32_t i = 0; i < 5; i++) {
        option_store("Hash", values[i]);
        ttable_init(&table);
        ttable_create(&table);
        EXPECT_EQ(table.entry_count, n[i] + 3) << values[i];
        EXPECT_EQ(table.cluster_mask, n[i] - 1) << values[i];
        EXPECT_TRUE(ttable_valid(&table));
        ttable_destroy(&table);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_limitable = false;
#else
constexpr bool address_space_limitable = true;
#endif

// Runs in the death test's child: caps the address space a little above what the process
// uses, asks for the largest table, and exits 0 when a smaller, working table came of it.
[[noreturn]] void create_with_short_memory() {
    long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) {
        _exit(3);
    }
    fclose(statm);
    const rlim_t cap = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (300u << 20);
    const rlimit limit = {cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        _exit(4);
    }
    option_load_defaults();
    option_store("Hash", "1024");
    ttable_init(&table);
    ttable_create(&table);
    const bool smaller = table.entry_count < (1u << 26) + 3;
    const bool usable = table.entry_count >= (1u << 18) + 3 && ttable_valid(&table);
    ttable_store(&table, 0x123456789ull, 0x100, 3, BOUND_EXACT, 9);
    const probed p = probe(0x123456789ull);
    _exit(smaller && usable && p.hit && p.score == 9 ? 0 : 5);
}

// With less address space than "Hash" asks for, as in a 32-bit build, the table shrinks to a
// size that can be had instead of ending the engine.
TEST(TtableSizeTest, FallsBackWhenMemoryIsShort) {
    if (!address_space_limitable) {
        GTEST_SKIP() << "the address sanitizer reserves the address space this test limits";
    }
    EXPECT_EXIT(create_with_short_memory(), ::testing::ExitedWithCode(0), "");
}

} // namespace
