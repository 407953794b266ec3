#include "eval/pawns.h"

#include "eval/eval_fixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(PawnBitTables, RankTablesMatchTheirDefinitions) {
    evaluation_start();
    for (int32_t r = 0; r < 16; ++r) {
        int32_t below = 0, above = 0, bit = 0, next1 = 0, next2 = 0, next3 = 0;
        for (int32_t s = 4; s <= 11; ++s) {
            if (r < 4 || r > 11)
                continue;
            int32_t b = 1 << (s - 4);
            if (s < r)
                below |= b;
            if (s > r)
                above |= b;
            if (s == r)
                bit = b;
            if (s == r + 1)
                next1 |= b;
            if (s > r && s <= r + 2)
                next2 |= b;
            if (s > r && s <= r + 3)
                next3 |= b;
        }
        EXPECT_EQ(rank_bit[r], bit) << r;
        EXPECT_EQ(ranks_below[r], below) << r;
        EXPECT_EQ(ranks_at_or_below[r], below | bit) << r;
        EXPECT_EQ(ranks_above[r], above) << r;
        EXPECT_EQ(ranks_at_or_above[r], above | bit) << r;
        EXPECT_EQ(next_rank[r], next1) << r;
        EXPECT_EQ(next_two_ranks[r], next2) << r;
        EXPECT_EQ(next_three_ranks[r], next3) << r;
    }
    EXPECT_EQ(next_two_ranks[10], 128);
    EXPECT_EQ(next_three_ranks[9], 192);
    EXPECT_EQ(ranks_at_or_above[4], 255);
}

TEST(PawnBitTables, MaskTablesMatchTheirDefinitions) {
    evaluation_start();
    for (int32_t m = 0; m < 256; ++m) {
        int32_t mirrored = 0;
        for (int32_t i = 0; i < 8; ++i)
            if (m & (1 << i))
                mirrored |= 1 << (7 - i);
        EXPECT_EQ(mask_lowest_rank[m], m ? 4 + __builtin_ctz(m) : 11) << m;
        EXPECT_EQ(mask_highest_rank[m], m ? 4 + 31 - __builtin_clz(m) : 4) << m;
        EXPECT_EQ(mask_bit_count[m], __builtin_popcount(m)) << m;
        EXPECT_EQ(mask_mirrored[m], mirrored) << m;
    }
}

TEST(PawnBlend, RisesFromLowToHighByRank) {
    evaluation_start();
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 9), 46);
    EXPECT_EQ(pawn_blend_by_rank(70, 10, 9), 35);
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 5), 10);
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 6), 10);
    EXPECT_EQ(pawn_blend_by_rank(10, 70, 10), 70);
    EXPECT_EQ(pawn_blend_by_rank(0, 1025, 7), 104);
}

struct pawn_case {
    const char *fen;
    int32_t opening;
    int32_t endgame;
    int32_t flags_white, flags_black;
    int32_t passed_white, passed_black;
    int32_t lone_white, lone_black;
};

constexpr pawn_case pawn_cases[] = {
    // Start position: nothing to score, both colours on their second rank.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 1, 1, 0, 0, 0, 0},
    // A lone pawn: isolated and open, passed, alone on its file.
    {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", -20, -20, 1, 0, 1, 0, 84, 0},
    {"4k3/p7/8/8/8/8/8/4K3 w - - 0 1", 20, 20, 0, 1, 0, 1, 0, 164},
    // Doubled: the front pawn doubled, isolated and open; the rear one isolated only.
    {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", -40, -60, 1, 0, 1, 0, 100, 0},
    // Isolated pawns facing each other diagonally: neither passed nor candidate.
    {"4k3/8/8/8/3p4/8/2P5/4K3 w - - 0 1", 0, 0, 1, 0, 0, 0, 0, 0},
    // Backward: c2 whose neighbour b3 is ahead while a black pawn on d4 guards c3; open file.
    // The black d4 pawn is isolated and open; b3 is passed.
    {"4k3/8/8/8/3p4/1P6/2P5/4K3 w - - 0 1", 4, 10, 1, 0, 2, 0, 0, 0},
    // Candidate on the 5th rank: c5 supported by b4 against the black b6 (isolated, not open).
    {"4k3/8/1p6/2P5/1P6/8/8/4K3 w - - 0 1", 30, 60, 0, 0, 0, 0, 0, 0},
};

TEST(PawnCompute, EntriesOfTheRules) {
    evaluation_defaults();
    for (const pawn_case &c : pawn_cases) {
        auto b = eval_fixture_board(c.fen);
        pawn_entry e;
        pawn_compute(&e, b.get());
        EXPECT_EQ(e.score_opening, c.opening) << c.fen;
        EXPECT_EQ(e.score_endgame, c.endgame) << c.fen;
        EXPECT_EQ(e.pawn_flags[0], c.flags_white) << c.fen;
        EXPECT_EQ(e.pawn_flags[1], c.flags_black) << c.fen;
        EXPECT_EQ(e.passed_files[0], c.passed_white) << c.fen;
        EXPECT_EQ(e.passed_files[1], c.passed_black) << c.fen;
        EXPECT_EQ(e.lone_file_pawn[0], c.lone_white) << c.fen;
        EXPECT_EQ(e.lone_file_pawn[1], c.lone_black) << c.fen;
    }
}

// Random pawn placements (no pawns on the first and last ranks), kings on the back ranks.
std::string random_pawn_fen(std::mt19937 &rng) {
    char cells[64];
    std::memset(cells, 0, sizeof cells);
    cells[4] = 'K';
    cells[60] = 'k';
    for (int32_t c = 0; c < 2; ++c) {
        int32_t count = static_cast<int32_t>(rng() % 9);
        for (int32_t n = 0; n < count; ++n) {
            int32_t sq = 8 + static_cast<int32_t>(rng() % 48);
            // Pawns next to the far king's file on its second rank would give check.
            if (sq == 51 || sq == 53 || sq == 11 || sq == 13)
                continue;
            if (cells[sq] == 0)
                cells[sq] = c == 0 ? 'P' : 'p';
        }
    }
    return eval_fixture_placement(cells) + " w - - 0 1";
}

// A lone-file entry seen from the other side of the board: same file, mirrored rank.
int32_t mirrored_lone(int32_t lone) {
    return lone == 0 ? 0 : (lone & 15) + 16 * (15 - (lone >> 4));
}

TEST(PawnCompute, ColourFlippedTwinGetsTheMirroredEntry) {
    const char *weights[] = {"100", "37", "50", "1", "400"};
    std::mt19937 rng(20261221);
    for (const char *w : weights) {
        evaluation_defaults();
        evaluation_set_option("Pawn Structure", w);
        for (int32_t n = 0; n < 400; ++n) {
            std::string fen = random_pawn_fen(rng);
            auto b = eval_fixture_board(fen.c_str());
            auto twin = eval_fixture_board(evaluation_flip_fen(fen).c_str());
            pawn_entry e, t;
            pawn_compute(&e, b.get());
            pawn_compute(&t, twin.get());
            ASSERT_EQ(e.score_opening, -t.score_opening) << fen << " weight " << w;
            ASSERT_EQ(e.score_endgame, -t.score_endgame) << fen << " weight " << w;
            for (int32_t c = 0; c < 2; ++c) {
                ASSERT_EQ(e.pawn_flags[c], t.pawn_flags[c ^ 1]) << fen;
                ASSERT_EQ(e.passed_files[c], t.passed_files[c ^ 1]) << fen;
                ASSERT_EQ(e.lone_file_pawn[c], mirrored_lone(t.lone_file_pawn[c ^ 1])) << fen;
            }
        }
    }
    evaluation_defaults();
}

TEST(PawnCompute, WeightScalesTowardZeroAndIsClamped) {
    evaluation_defaults();
    auto b = eval_fixture_board("4k3/8/8/8/8/P7/P7/4K3 w - - 0 1"); // -40, -60 at 100
    auto black = eval_fixture_board("4k3/p7/p7/8/8/8/8/4K3 w - - 0 1");
    struct weight_case {
        const char *text;
        int32_t opening, endgame;
    };
    constexpr weight_case cases[] = {
        {"50", -20, -30}, {"37", -14, -22},           {"400", -160, -240},  {"0", 0, 0},
        {"-20", 0, 0},    {"9999999999", -160, -240}, {"1000", -160, -240},
    };
    for (const weight_case &c : cases) {
        evaluation_set_option("Pawn Structure", c.text);
        pawn_entry e;
        pawn_compute(&e, b.get());
        EXPECT_EQ(e.score_opening, c.opening) << c.text;
        EXPECT_EQ(e.score_endgame, c.endgame) << c.text;
        pawn_compute(&e, black.get());
        EXPECT_EQ(e.score_opening, -c.opening) << c.text;
        EXPECT_EQ(e.score_endgame, -c.endgame) << c.text;
    }
    evaluation_defaults();
}

TEST(PawnProbe, StoresThenHitsAndReplacesOtherKeys) {
    evaluation_defaults();
    pawn_table_reset(0);
    auto b = eval_fixture_board("4k3/8/8/8/8/P7/P7/4K3 w - - 0 1");
    pawn_entry first, second, direct;
    pawn_probe(&first, b.get(), 0);
    pawn_probe(&second, b.get(), 0);
    pawn_compute(&direct, b.get());
    const pawn_table &t = pawn_tables[0];
    EXPECT_EQ(t.probe_count, 2);
    EXPECT_EQ(t.hit_count, 1);
    EXPECT_EQ(t.store_count, 1);
    EXPECT_EQ(t.used_count, 1u);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_EQ(first.score_opening, direct.score_opening);
    EXPECT_EQ(first.key_high, static_cast<uint32_t>(b->pawn_structure_key >> 32));

    // A board whose key lands in the same slot with another high half replaces the entry.
    pawn_entry *slot = &t.entries[static_cast<uint32_t>(b->pawn_structure_key) & t.index_mask];
    slot->key_high ^= 1;
    pawn_probe(&second, b.get(), 0);
    EXPECT_EQ(t.overwrite_count, 1);
    EXPECT_EQ(slot->key_high, static_cast<uint32_t>(b->pawn_structure_key >> 32));
    pawn_table_reset(0);
    EXPECT_EQ(t.probe_count, 0);
}

} // namespace
