/*
 * Checks the material evaluation: the ending kind, flags, scale factors, game phase and scores
 * worked out from piece counts alone, and the hash table that caches them. Most tests spell the
 * men as letters, turn them into counts and call material_compute directly, so the cache takes no
 * part; the last test goes through material_probe with a real board. The option settings are
 * global and material_compute uses those in force at the call. Each test therefore starts from
 * evaluation_defaults, which also repairs what an earlier test left behind when a failed ASSERT
 * made it return early.
 */
#include "eval/material.h"

#include "eval/eval_fixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Counts by kind_index from the men's letters (kings implied): "RPr" is rook and pawn
// against rook.
struct counts {
    // Even indices are White's and odd ones Black's, so index ^ 1 is the same piece of the other
    // colour; the flipped positions below rely on this.
    int32_t kind[16];
};

counts counts_of(const char *men) {
    counts c = {};
    // A letter's place in this string is its index: P is 0, p is 1, up to q at 9. Letters not in
    // it are skipped, so the K and k in the full starting line-up do no harm.
    const char *letters = "PpNnBbRrQq";
    for (const char *m = men; *m; ++m)
        for (int32_t k = 0; k < 10; ++k)
            if (letters[k] == *m)
                ++c.kind[k];
    // Assigned, not added, so there is exactly one king a side whatever the text holds.
    c.kind[10] = c.kind[11] = 1;
    return c;
}

// Builds a fresh entry under the current settings. A setting must be applied before this call,
// since an entry already returned does not change.
material_entry entry_of(const char *men) {
    counts c = counts_of(men);
    material_entry e;
    material_compute(&e, c.kind);
    return e;
}

struct kind_case {
    const char *men;
    int32_t kind;
};

// The kind depends on the exact set of men: "Rr" is 11, but one more knight in "Rrn" gives 0, the
// value for material without a kind of its own. Bare kings are 1, not 0.
constexpr kind_case kind_cases[] = {
    {"", 1},    {"B", 2},   {"b", 3},    {"N", 4},    {"n", 5},    {"P", 6},    {"p", 7},
    {"Qq", 8},  {"Qp", 9},  {"Pq", 10},  {"Rr", 11},  {"Rp", 12},  {"Pr", 13},  {"Bb", 14},
    {"Bp", 15}, {"Pb", 16}, {"BP", 17},  {"bp", 18},  {"Nn", 19},  {"Np", 20},  {"Pn", 21},
    {"NP", 22}, {"np", 23}, {"RPr", 24}, {"Rrp", 25}, {"BPb", 26}, {"Bbp", 27}, {"R", 0},
    {"Q", 0},   {"q", 0},   {"Nb", 0},   {"NN", 0},   {"PP", 0},   {"Pp", 0},   {"RPb", 0},
    {"NPn", 0}, {"BPr", 0}, {"Rrn", 0},  {"RB", 0},   {"QPq", 0},
};

TEST(MaterialCompute, EndgameKinds) {
    evaluation_defaults();
    for (const kind_case &c : kind_cases)
        EXPECT_EQ(entry_of(c.men).endgame_kind, c.kind) << c.men;
}

struct entry_case {
    const char *men;
    int32_t draw_flags;
    int32_t side_white, side_black;
    int32_t scale_white, scale_black;
    // Runs from 256 with no pieces down to 0 at the full starting material. The expected values
    // fit 256 * (24 - points) / 24, rounded, with 1 point for a minor piece, 2 for a rook and 4
    // for a queen: "Qn" has 5 points, 256 * 19 / 24 = 202.7, so 203.
    int32_t phase;
    // Scores are White's minus Black's, so extra black men make them negative.
    int32_t opening, endgame;
};

// In the endgame a pawn is worth 100, plus 30 when only kings and pawns remain, or less 10 when
// each side has a rook: "P" gives 130 and "RPr" 90. A bishop pair adds 45 and 65, so "BBn" is 2 *
// 325 + 45 - 325 = 370 in the opening.
constexpr entry_case entry_cases[] = {
    {"", 1, 0, 0, 2, 2, 256, 0, 0},
    {"P", 1, 1, 0, 16, 2, 256, 83, 130},
    {"Rr", 0, 0, 0, 0, 0, 213, 0, 0},
    {"Qq", 0, 0, 0, 0, 0, 171, 0, 0},
    {"PPPPPPPPRNBQKBNRpppppppprnbqkbnr", 0, 8, 8, 16, 16, 0, 0, 0},
    // More than the starting material (seven queens each): the phase stays 0, not below.
    {"QQQQQQQqqqqqqq", 0, 8, 8, 16, 16, 0, 0, 0},
    {"RPr", 0, 0, 0, 16, 2, 213, 83, 90},
    {"RPrp", 0, 0, 0, 16, 16, 213, 0, 0},
    // Rook against knight and two pawns: White gave pawns for the exchange.
    {"Rnpp", 0, 0, 0, 2, 16, 224, 19, 25},
    {"N", 1, 0, 0, 0, 2, 245, 325, 305},
    {"NN", 0, 0, 0, 0, 2, 235, 650, 610},
    {"NNp", 0, 0, 3, 1, 8, 235, 587, 530},
    {"BBn", 0, 0, 0, 8, 0, 224, 370, 400},
    {"Rn", 0, 0, 0, 2, 0, 224, 165, 205},
    {"Qn", 0, 0, 0, 16, 0, 203, 650, 695},
    {"BPn", 0, 3, 0, 4, 0, 235, 83, 115},
    {"BPb", 2, 3, 0, 4, 0, 235, 83, 100},
    {"BPPPbp", 2, 3, 3, 16, 4, 235, 166, 200},
    {"BPPPPbp", 0, 3, 3, 16, 4, 235, 249, 300},
    {"NPr", 0, 4, 0, 4, 2, 224, -102, -125},
    {"BBPr", 0, 1, 0, 16, 2, 213, 288, 295},
    {"QRr", 0, 0, 8, 16, 2, 171, 975, 1000},
    {"QRNrn", 0, 0, 8, 16, 2, 149, 975, 1000},
    {"PPPpp", 0, 1, 1, 16, 16, 256, 83, 130},
    {"PPPp", 0, 1, 1, 16, 16, 256, 166, 260},
    {"pp", 0, 0, 1, 2, 16, 256, -166, -260},
};

TEST(MaterialCompute, EntriesOfTheRules) {
    evaluation_defaults();
    for (const entry_case &c : entry_cases) {
        material_entry e = entry_of(c.men);
        EXPECT_EQ(e.draw_flags, c.draw_flags) << c.men;
        EXPECT_EQ(e.side_flags[0], c.side_white) << c.men;
        EXPECT_EQ(e.side_flags[1], c.side_black) << c.men;
        EXPECT_EQ(e.scale[0], c.scale_white) << c.men;
        EXPECT_EQ(e.scale[1], c.scale_black) << c.men;
        EXPECT_EQ(e.game_phase, c.phase) << c.men;
        EXPECT_EQ(e.score_opening, c.opening) << c.men;
        EXPECT_EQ(e.score_endgame, c.endgame) << c.men;
    }
}

// The settings pile up through this test: only "Material" is put back, to 100, before the others
// are changed.
TEST(MaterialCompute, SettingsChangeNewEntries) {
    evaluation_defaults();
    evaluation_set_option("Material", "50");
    // 83 * 50 / 100 is 41.5, cut to 41; the endgame's 130 halves exactly.
    EXPECT_EQ(entry_of("P").score_opening, 41);
    EXPECT_EQ(entry_of("P").score_endgame, 65);
    EXPECT_EQ(entry_of("p").score_opening, -41); // toward zero, not -42
    evaluation_set_option("Material", "100");
    evaluation_set_option("Quon King Pawn Endgame Bonus", "7");
    // Two pawns at 100 + 7 each, where the default bonus of 30 would give 260.
    EXPECT_EQ(entry_of("PP").score_endgame, 214);
    evaluation_set_option("Quon Rook Pawn Endgame Penalty", "33");
    // One black pawn at 100 - 33, with rooks on both sides.
    EXPECT_EQ(entry_of("Rrp").score_endgame, -67);
    evaluation_set_option("Quon Exchange Bonus", "0");
    // 490 - 325 - 2 * 83 = -1; the default bonus adds 20, hence the 19 in the table above.
    EXPECT_EQ(entry_of("Rnpp").score_opening, -1);
    evaluation_defaults();
}

// Each of the four settings is held to its announced limits, whatever the text.
TEST(MaterialCompute, OptionTextsOutsideTheLimitsAreClamped) {
    struct clamp_case {
        const char *name;
        const char *text;
        const char *equivalent;
    };
    // The first text does not fit in 32 bits and two others are the ends of the int32_t range, so
    // a reader that wrapped or overflowed would be caught here.
    constexpr clamp_case cases[] = {
        {"Material", "99999999999999", "400"},
        {"Material", "2147483647", "400"},
        {"Material", "-5", "0"},
        {"Quon Exchange Bonus", "500000", "100"},
        {"Quon Exchange Bonus", "-9", "0"},
        {"Quon King Pawn Endgame Bonus", "2147483647", "100"},
        {"Quon Rook Pawn Endgame Penalty", "-2147483648", "0"},
    };
    // "Rnpp" responds to the exchange bonus and "PPp" and "ppppp" to the king and pawn bonus; the
    // queen-heavy one gives "Material" a large score to multiply.
    const char *materials[] = {"Rnpp", "PPp", "RPrp", "QQQQQQQQQRRBBNN", "ppppp"};
    for (const clamp_case &c : cases) {
        for (const char *men : materials) {
            // Clears the setting of the previous case, so that only the one named here differs
            // from the defaults.
            evaluation_defaults();
            evaluation_set_option(c.name, c.equivalent);
            material_entry expected = entry_of(men);
            evaluation_set_option(c.name, c.text);
            material_entry got = entry_of(men);
            EXPECT_EQ(got.score_opening, expected.score_opening) << c.name << " " << c.text;
            EXPECT_EQ(got.score_endgame, expected.score_endgame) << c.name << " " << c.text;
        }
    }
    evaluation_defaults();
}

// At "Material" 400 every score is exactly four times its value at 100: nothing wraps, however
// large the imbalance.
TEST(MaterialCompute, ScoresNeverWrapAtTheTopWeight) {
    evaluation_defaults();
    int32_t checked = 0;
    for (int32_t q = 0; q <= 9; ++q)
        for (int32_t r = 0; r <= 10; ++r)
            for (int32_t bishops = 0; bishops <= 10; ++bishops)
                for (int32_t n = 0; n <= 10; ++n) {
                    // A side has at most 15 men besides its king.
                    if (q + r + bishops + n > 15)
                        continue;
                    // No black pawns, then eight. White holds only pieces and Black only pawns,
                    // which keeps the imbalance large.
                    for (int32_t black_pawns = 0; black_pawns <= 8; black_pawns += 8) {
                        counts c = {};
                        c.kind[8] = q;
                        c.kind[6] = r;
                        c.kind[4] = bishops;
                        c.kind[2] = n;
                        c.kind[1] = black_pawns;
                        c.kind[10] = c.kind[11] = 1;
                        counts flipped = {};
                        for (int32_t k = 0; k < 12; ++k)
                            flipped.kind[k ^ 1] = c.kind[k];
                        material_entry base, top, base_flipped, top_flipped;
                        option_store("Material", "100");
                        // option_store only records the text; this call makes material_compute use
                        // it. It has to follow each store, or both entries would be built with the
                        // same weight.
                        material_read_options();
                        material_compute(&base, c.kind);
                        material_compute(&base_flipped, flipped.kind);
                        option_store("Material", "400");
                        material_read_options();
                        material_compute(&top, c.kind);
                        material_compute(&top_flipped, flipped.kind);
                        // The factor is exact because a weight of 100 loses nothing to rounding.
                        ASSERT_EQ(top.score_opening, 4 * base.score_opening)
                            << q << r << bishops << n;
                        ASSERT_EQ(top.score_endgame, 4 * base.score_endgame)
                            << q << r << bishops << n;
                        ASSERT_EQ(top_flipped.score_opening, -top.score_opening);
                        ASSERT_EQ(top_flipped.score_endgame, -top.score_endgame);
                        ++checked;
                    }
                }
    // Nine queens, two rooks, two bishops and two knights against a bare king.
    counts extreme = counts_of("QQQQQQQQQRRBBNN");
    material_entry e;
    // "Material" is still 400 from the last pass of the loop. The opening score is 4 * 11100 =
    // 44400, more than a signed 16-bit field could hold.
    material_compute(&e, extreme.kind);
    EXPECT_EQ(e.score_opening, 4 * (9 * 975 + 2 * 490 + 4 * 325 + 45));
    EXPECT_EQ(e.score_endgame, 4 * (9 * 1000 + 2 * 510 + 2 * 320 + 2 * 305 + 65));
    // Guards against the loops being narrowed until hardly any case is compared.
    EXPECT_GT(checked, 1000);
    evaluation_defaults();
}

// Indexed by a kind, gives the kind with colours swapped: 2 ("B") and 3 ("b") exchange, while
// symmetric ones such as 8 ("Qq") map to themselves. A new kind needs an entry here.
constexpr int32_t mirrored_kind[28] = {0,  1,  3,  2,  5,  4,  7,  6,  8,  10, 9,  11, 13, 12,
                                       14, 16, 15, 18, 17, 19, 21, 20, 23, 22, 25, 24, 27, 26};

TEST(MaterialCompute, ColourFlippedMaterialGetsTheMirroredEntry) {
    evaluation_defaults();
    // The fixed seed makes a failure repeatable. The generator is not restarted between weights,
    // so each weight sees different material.
    std::mt19937 rng(7);
    // At 37 most products are not whole, which tests the rounding: 83 * 37 / 100 is cut to 30, and
    // to -30 for Black. Rounding down would give -31 and break the symmetry.
    const char *weights[] = {"100", "37", "400"};
    for (const char *w : weights) {
        evaluation_set_option("Material", w);
        for (int32_t n = 0; n < 5000; ++n) {
            counts c = {};
            // Mostly small material, so that the endings with rules turn up often.
            for (int32_t k = 0; k < 10; ++k) {
                // Up to three pawns, two of each other piece and one queen; the second factor then
                // zeroes the count two times in three.
                int32_t limit = (k < 2 ? 4 : k < 8 ? 3 : 2);
                c.kind[k] = static_cast<int32_t>(rng() % limit) * (rng() % 3 == 0);
            }
            c.kind[10] = c.kind[11] = 1;
            counts flipped = {};
            for (int32_t k = 0; k < 12; ++k)
                flipped.kind[k ^ 1] = c.kind[k];
            material_entry e, t;
            material_compute(&e, c.kind);
            material_compute(&t, flipped.kind);
            ASSERT_EQ(e.endgame_kind, mirrored_kind[t.endgame_kind]);
            ASSERT_EQ(e.draw_flags, t.draw_flags);
            ASSERT_EQ(e.side_flags[0], t.side_flags[1]);
            ASSERT_EQ(e.side_flags[1], t.side_flags[0]);
            ASSERT_EQ(e.scale[0], t.scale[1]);
            ASSERT_EQ(e.scale[1], t.scale[0]);
            ASSERT_EQ(e.game_phase, t.game_phase);
            ASSERT_EQ(e.score_opening, -t.score_opening);
            ASSERT_EQ(e.score_endgame, -t.score_endgame);
        }
    }
    evaluation_defaults();
}

TEST(MaterialProbe, StoresThenHitsAndReplacesOtherKeys) {
    evaluation_defaults();
    // Empties the table and its counters. An entry left by an earlier probe would turn the first
    // probe into a hit and upset the counts below.
    material_table_reset(0);
    auto b = eval_fixture_board("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    material_entry first, second;
    material_probe(&first, b.get(), 0);
    material_probe(&second, b.get(), 0);
    const material_table &t = material_tables[0];
    EXPECT_EQ(t.probe_count, 2);
    EXPECT_EQ(t.hit_count, 1);
    EXPECT_EQ(t.store_count, 1);
    EXPECT_EQ(t.used_count, 1u);
    EXPECT_EQ(first.endgame_kind, ENDGAME_KPK);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_EQ(first.key_high, static_cast<uint32_t>(b->kind_count_key >> 32));

    // The low half of the key, masked, picks the slot; the high half is stored in the entry to
    // tell apart keys that share a slot.
    material_entry *slot = &t.entries[static_cast<uint32_t>(b->kind_count_key) & t.index_mask];
    // One changed bit makes the entry look like other material in the same slot. The kind is
    // zeroed as well, so returning the old entry instead of recomputing it would show.
    slot->key_high ^= 1;
    slot->endgame_kind = 0;
    material_probe(&second, b.get(), 0);
    EXPECT_EQ(t.overwrite_count, 1);
    EXPECT_EQ(second.endgame_kind, ENDGAME_KPK);
    EXPECT_EQ(slot->endgame_kind, ENDGAME_KPK);
    material_table_reset(0);
    EXPECT_EQ(t.hit_count, 0);
}

} // namespace
