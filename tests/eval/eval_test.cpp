#include "eval/eval.h"

#include "board/evasion.h"
#include "eval/endgame.h"
#include "eval/evaluation_setup.h"
#include "eval/king_safety.h"
#include "eval/passed.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

constexpr int32_t FULL_LOW = -30000;
constexpr int32_t FULL_HIGH = 30000;
constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class EvalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        evaluation_start();
        evaluation_defaults();
    }
    void TearDown() override {
        evaluation_defaults();
    }
    int32_t full_eval(const char *fen) {
        board_from_fen(&b, fen);
        return eval_position(&b, FULL_LOW, FULL_HIGH, 0);
    }
    board b;
};

TEST_F(EvalTest, StartPositionScoresTheTempoForEitherSide) {
    EXPECT_EQ(full_eval(START_FEN), 20);
    EXPECT_EQ(full_eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 20);
}

TEST_F(EvalTest, TwoZeroScalesGiveZeroWhateverTheWindow) {
    // A rook each: the material makes both scales 0.
    board_from_fen(&b, "r3k3/8/8/8/8/8/8/4K2R w - - 0 1");
    EXPECT_EQ(eval_position(&b, FULL_LOW, FULL_HIGH, 0), 0);
    EXPECT_EQ(eval_position(&b, 100, 200, 0), 0);
    EXPECT_EQ(eval_position(&b, -200, -100, 0), 0);
}

struct scale_case {
    const char *fen;
    int32_t white;
    int32_t black;
};

TEST_F(EvalTest, DrawScalesFollowHintsRulesAndBishops) {
    const scale_case cases[] = {
        // Flag 1 gives 0 (king at the corner), then flag 2 gives 1 (king ahead on
        // the file).
        {"k6n/8/8/P7/8/8/8/2B1K3 w - - 0 1", 1, 0},
        // King on b8: only flag 1 holds.
        {"1k5n/8/8/P7/8/8/8/2B1K3 w - - 0 1", 0, 0},
        // A bishop that controls the corner keeps the material's scale.
        {"k6n/8/8/P7/8/8/8/3BK3 w - - 0 1", 4, 0},
        // Flag 4: knight and pawn, the enemy king in front of the pawn.
        {"4k3/8/4P3/8/8/8/8/1N2K2r w - - 0 1", 1, 2},
        // Bishops on squares of opposite colours halve a full scale only.
        {"4k3/3b3p/8/8/8/8/PPP5/2B1K3 w - - 0 1", 8, 4},
        {"4k3/4b2p/8/8/8/8/PPP5/2B1K3 w - - 0 1", 16, 4},
        // King and pawn against bishop: the bishop sees d6, so both become 1;
        // then the
        // material's 0 for the lone bishop stands.
        {"7k/8/8/3P4/8/b7/8/K7 w - - 0 1", 1, 0},
        {"7k/8/8/3P4/8/1b6/8/K7 w - - 0 1", 8, 0},
        {"k7/8/B7/8/3p4/8/8/7K b - - 0 1", 0, 1},
        // Rook and pawn against rook, defending king on the promotion square.
        {"3k3r/8/3P4/4K3/8/8/8/7R w - - 0 1", 1, 1},
        {"r2k4/8/3P4/4K3/8/8/8/7R w - - 0 1", 16, 2},
    };
    for (const auto &c : cases) {
        board_from_fen(&b, c.fen);
        material_entry material;
        pawn_entry pawns;
        material_probe(&material, &b, 0);
        pawn_probe(&pawns, &b, 0);
        int32_t scale[2];
        eval_draw_scales(&b, &material, &pawns, scale);
        EXPECT_EQ(scale[0], c.white) << c.fen;
        EXPECT_EQ(scale[1], c.black) << c.fen;
    }
}

struct pattern_case {
    const char *fen;
    int32_t opening;
    int32_t endgame;
};

TEST_F(EvalTest, PatternsOfTrappedAndBlockedMen) {
    const pattern_case cases[] = {
        // Both trapping pawns on one wing cost 100 once.
        {"1B6/B1p5/1p6/8/8/8/8/k6K w - - 0 1", -100, -100},
        {"8/B7/1p6/8/8/8/8/k6K w - - 0 1", -100, -100},
        {"6B1/5p1B/6p1/8/8/8/8/K6k w - - 0 1", -100, -100},
        {"k6K/8/8/8/8/1P6/b7/8 w - - 0 1", 100, 100},
        {"K6k/8/8/8/8/8/5P2/6b1 w - - 0 1", 100, 100},
        // A queen is no bishop.
        {"8/Q7/1p6/8/8/8/7k/K7 w - - 0 1", 0, 0},
        {"8/8/B7/1p6/8/8/8/K6k w - - 0 1", -50, -50},
        {"8/8/7B/6p1/8/8/8/K6k w - - 0 1", -50, -50},
        {"K6k/8/8/8/6P1/7b/8/8 w - - 0 1", 50, 50},
        // Blocked bishops and rooks cost in the opening only.
        {"4k3/8/8/8/8/3N4/3P4/2B1K3 w - - 0 1", -50, 0},
        {"4kb2/4p3/4n3/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"4k3/8/8/8/8/8/8/5K1R w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/8/RK6 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/7R/6K1 w - - 0 1", -50, 0},
        {"rk6/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"6k1/7r/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {START_FEN, 0, 0},
    };
    for (const auto &c : cases) {
        board_from_fen(&b, c.fen);
        int32_t opening = 0;
        int32_t endgame = 0;
        eval_patterns(&b, &opening, &endgame);
        EXPECT_EQ(opening, c.opening) << c.fen;
        EXPECT_EQ(endgame, c.endgame) << c.fen;
    }
}

// The two interim scores of the lazy exits, recomputed from the public terms.
struct interim_scores {
    int32_t first;
    int32_t second;
};

interim_scores recompute_interims(const board *b) {
    material_entry material;
    pawn_entry pawns;
    material_probe(&material, b, 0);
    pawn_probe(&pawns, b, 0);
    const int32_t tempo = b->side_to_move == 0 ? 1 : -1;
    int32_t opening = b->pst_opening + material.score_opening + pawns.score_opening + 20 * tempo;
    int32_t endgame = b->pst_endgame + material.score_endgame + pawns.score_endgame + 10 * tempo;
    eval_patterns(b, &opening, &endgame);
    const int32_t phase = material.game_phase;
    const int32_t sign = b->side_to_move == 0 ? 1 : -1;
    interim_scores s;
    s.first = sign * (((256 - phase) * opening + phase * endgame) / 256);
    int32_t ks[2];
    int32_t po[2];
    int32_t pe[2];
    eval_king_safety(b, &material, ks);
    eval_passed_pawns(b, &pawns, po, pe);
    opening += (ks[0] - ks[1]) * king_safety_weight / 256;
    opening += (po[0] - po[1]) * passed_pawn_weight / 256;
    endgame += (pe[0] - pe[1]) * passed_pawn_weight / 256;
    s.second = sign * (((256 - phase) * opening + phase * endgame) / 256);
    return s;
}

TEST_F(EvalTest, LazyExitsFireExactlyAtTheirMargins) {
    const char *fens[] = {
        "r1bqk2r/pp1p1ppp/2n2n2/2b1p3/2BPP3/2N2N2/PP3PPP/R1BQK2R b KQkq - 0 1",
        "r2q1rk1/1b2bppp/p3pn2/1p6/3P4/P1NB1N2/1P3PPP/R2Q1RK1 w - - 0 1",
        "2r2rk1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R3R1K1 w - - 0 1",
    };
    for (const char *fen : fens) {
        board_from_fen(&b, fen);
        const interim_scores s = recompute_interims(&b);
        const int32_t full = eval_position(&b, FULL_LOW, FULL_HIGH, 0);
        const int32_t m1 = lazy_eval_margin;
        const int32_t m2 = EVAL_LAZY_PIECE_MARGIN;
        const int32_t betas[] = {s.first - m1, s.first - m1 + 1, s.second - m2, s.second - m2 + 1};
        for (const int32_t beta : betas) {
            int32_t expected = full;
            if (s.first - m1 >= beta)
                expected = s.first;
            else if (s.second - m2 >= beta)
                expected = s.second;
            EXPECT_EQ(eval_position(&b, FULL_LOW, beta, 0), expected) << fen << " beta " << beta;
        }
        const int32_t alphas[] = {s.first + m1, s.first + m1 - 1, s.second + m2, s.second + m2 - 1};
        for (const int32_t alpha : alphas) {
            int32_t expected = full;
            if (s.first + m1 <= alpha)
                expected = s.first;
            else if (s.second + m2 <= alpha)
                expected = s.second;
            EXPECT_EQ(eval_position(&b, alpha, FULL_HIGH, 0), expected)
                << fen << " alpha " << alpha;
        }
    }
}

TEST_F(EvalTest, NoLazyExitWhenSwitchedOffOrWithFewPieces) {
    const char *busy = "r2q1rk1/1b2bppp/p3pn2/1p6/3P4/P1NB1N2/1P3PPP/R2Q1RK1 w - - 0 1";
    board_from_fen(&b, busy);
    const int32_t full = eval_position(&b, FULL_LOW, FULL_HIGH, 0);
    EXPECT_NE(eval_position(&b, 2000, 2001, 0),
              full); // the exit fires when switched on
    evaluation_set_option("Quon Lazy Eval", "false");
    for (const int32_t edge : {-2000, -200, 0, 200, 2000})
        EXPECT_EQ(eval_position(&b, edge, edge + 1, 0), full) << edge;
    evaluation_defaults();
    // Black has its king and three pieces, White its king and two: piece counts 4
    // and 3.
    board_from_fen(&b, "r1b1k2r/pppp1ppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
    const int32_t few = eval_position(&b, FULL_LOW, FULL_HIGH, 0);
    for (const int32_t edge : {-2000, -200, 0, 200, 2000})
        EXPECT_EQ(eval_position(&b, edge, edge + 1, 0), few) << edge;
}

// Far more material than any real game, at the top weight: neither the full
// evaluation nor a lazy exit may reach the mate band.
TEST_F(EvalTest, NoEvaluationReachesTheMateBand) {
    evaluation_set_option("Material", "400");
    board_from_fen(&b, "QQQQQQQQ/Q7/8/8/n7/nn5R/8/k1BBKNNR b - - 0 1");
    const int32_t windows[][2] = {{FULL_LOW, FULL_HIGH}, {0, 1}, {-29000, -28999}, {29000, 29001}};
    for (const auto &w : windows)
        EXPECT_EQ(eval_position(&b, w[0], w[1], 0), -EVAL_SCORE_BOUND) << w[0];
    board_from_fen(&b, "qqqqqqqq/q7/8/8/N7/NN5r/8/K1bbknnr w - - 0 1");
    for (const auto &w : windows)
        EXPECT_EQ(eval_position(&b, w[0], w[1], 0), -EVAL_SCORE_BOUND) << w[0];
}

TEST_F(EvalTest, EvaluationWeightsChangeTheEvaluation) {
    const char *middlegame = "r2q1rk1/1b2bppp/p3pn2/1p6/3P4/P1NB1N2/1P3PPP/R2Q1RK1 w - - 0 1";
    const char *cases[][2] = {
        {"Piece Activity", "7k/3R4/8/8/8/8/8/K7 w - - 0 1"},
        {"King Safety", "k4r2/8/1b6/7q/8/8/5PPP/6K1 w - - 0 1"},
        {"Passed Pawns", "k7/8/4P3/8/8/8/8/4K2n w - - 0 1"},
        {"Material", middlegame},
        {"Pawn Structure", middlegame},
        {"Piece Square Activity", middlegame},
    };
    for (const auto &c : cases) {
        const int32_t base = full_eval(c[1]);
        evaluation_set_option(c[0], "300");
        EXPECT_NE(full_eval(c[1]), base) << c[0];
        evaluation_defaults();
        EXPECT_EQ(full_eval(c[1]), base) << c[0];
    }
}

// Varied starts for random games: the published positions, a middlegame, and small endings
// where the draw hints and rules apply.
constexpr const char *game_starts[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r2q1rk1/1b2bppp/p3pn2/1p6/3P4/P1NB1N2/1P3PPP/R2Q1RK1 w - - 0 1",
    "8/8/3k4/3p4/8/3PK3/8/8 w - - 0 1",
    "8/5k2/8/4P3/3B4/8/4bK2/8 w - - 0 1",
    "4k3/8/8/3RP3/8/8/5K2/7r w - - 0 1",
    "1K6/P7/8/8/8/8/8/q6k w - - 0 1",
    "8/8/8/8/3k4/6r1/1P6/1K6 w - - 0 1",
    "k7/P7/8/8/8/8/6K1/N7 w - - 0 1",
    "8/8/8/3P4/8/2n5/8/K6k w - - 0 1",
    "4k3/8/2b5/3PK3/8/8/8/5B2 w - - 0 1",
    "8/4k3/8/3KP3/8/8/8/8 w - - 0 1",
    "k6n/8/8/P7/8/8/8/2B1K3 w - - 0 1",
};

// Random games from varied positions; every position must score as its
// colour-flipped twin.
void expect_colour_symmetry(board *b, uint32_t seed, int32_t games, int32_t plies) {
    const int32_t windows[][2] = {{FULL_LOW, FULL_HIGH}, {-20, 20}, {150, 151}, {-151, -150}};
    std::mt19937 random(seed);
    static board twin;
    int32_t checked = 0;
    for (const char *start : game_starts) {
        for (int32_t game = 0; game < games; game++) {
            board_from_fen(b, start);
            for (int32_t ply = 0; ply < plies; ply++) {
                char fen[128];
                ASSERT_TRUE(board_write_fen(b, fen, sizeof fen));
                const std::string flipped = evaluation_flip_fen(fen);
                board_from_fen(&twin, flipped.c_str());
                for (const auto &w : windows) {
                    ASSERT_EQ(eval_position(b, w[0], w[1], 0), eval_position(&twin, w[0], w[1], 0))
                        << fen << " / " << flipped << " window " << w[0] << " " << w[1];
                }
                checked++;
                move_list moves;
                movegen_legal_moves(&moves, b);
                if (moves.count == 0)
                    break;
                undo_record undo;
                makemove_apply(b, moves.moves[random() % moves.count], &undo);
            }
        }
    }
    // Most games run their full length; a few end in mate or stalemate.
    EXPECT_GT(checked, std::size(game_starts) * games * plies / 2);
}

// Every evaluation weight at an uneven value, so that no term hides behind a round factor.
void set_odd_weights() {
    const char *settings[][2] = {
        {"Piece Activity", "37"},
        {"King Safety", "251"},
        {"Passed Pawns", "163"},
        {"Material", "77"},
        {"Pawn Structure", "141"},
        {"Piece Square Activity", "59"},
        {"Quon Lazy Eval Margin", "35"},
        {"Quon Exchange Bonus", "33"},
        {"Quon King Pawn Endgame Bonus", "17"},
        {"Quon Rook Pawn Endgame Penalty", "7"},
    };
    for (const auto &s : settings) {
        evaluation_set_option(s[0], s[1]);
    }
}

TEST_F(EvalTest, ColourFlippedTwinsScoreAlike) {
    expect_colour_symmetry(&b, 12345, 12, 80);
}

TEST_F(EvalTest, ColourFlippedTwinsScoreAlikeUnderOddWeights) {
    set_odd_weights();
    expect_colour_symmetry(&b, 777, 8, 80);
}

// Hand-made endings where the draw hints and rules apply; random play rarely
// reaches them.
TEST_F(EvalTest, ColourFlippedEndingsScoreAlike) {
    const char *fens[] = {
        "k6n/8/8/P7/8/8/8/2B1K3 w - - 0 1",      "1k5n/8/8/P7/8/8/8/2B1K3 b - - 0 1",
        "4k3/8/4P3/8/8/8/8/1N2K2r w - - 0 1",    "7k/8/8/3P4/8/b7/8/K7 w - - 0 1",
        "3k3r/8/3P4/4K3/8/8/8/7R w - - 0 1",     "1K6/P7/8/8/8/8/8/q6k w - - 0 1",
        "1K6/P7/8/8/8/8/8/q6k b - - 0 1",        "8/8/8/8/3k4/6r1/1P6/1K6 w - - 0 1",
        "8/8/8/8/3k4/6r1/1P6/1K6 b - - 0 1",     "k7/P7/8/8/8/8/6K1/N7 w - - 0 1",
        "8/8/8/3P4/8/2n5/8/K6k w - - 0 1",       "4k3/8/2b5/3PK3/8/8/8/5B2 w - - 0 1",
        "4k3/3b3p/8/8/8/8/PPP5/2B1K3 w - - 0 1",
    };
    static board twin;
    for (const char *fen : fens) {
        board_from_fen(&b, fen);
        const std::string flipped = evaluation_flip_fen(fen);
        board_from_fen(&twin, flipped.c_str());
        EXPECT_EQ(eval_position(&b, FULL_LOW, FULL_HIGH, 0),
                  eval_position(&twin, FULL_LOW, FULL_HIGH, 0))
            << fen;
    }
}

// Evaluations of many positions folded into one number, recorded: a change meant to keep every
// evaluation as it is must leave it. Random games from varied starts, each position evaluated
// with windows that let each lazy exit fire, and the known-draw test of the searches.
uint64_t evaluation_fingerprint(board *b, uint32_t seed) {
    const int32_t windows[][2] = {{FULL_LOW, FULL_HIGH}, {-1, 0}, {150, 151}, {-400, -399}};
    uint64_t hash = 0xCBF29CE484222325ull;
    auto add = [&hash](int64_t value) {
        for (int32_t i = 0; i < 8; ++i) {
            hash = (hash ^ ((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
    };
    uint32_t random = seed;
    for (const char *start : game_starts) {
        for (int32_t game = 0; game < 10; game++) {
            board_from_fen(b, start);
            for (int32_t ply = 0; ply < 60; ply++) {
                for (const auto &w : windows) {
                    add(eval_position(b, w[0], w[1], 0));
                }
                add(endgame_known_draw(b, 0));
                move_list moves;
                movegen_legal_moves(&moves, b);
                if (moves.count == 0) {
                    break;
                }
                random = random * 1664525u + 1013904223u;
                undo_record undo;
                makemove_apply(b, moves.moves[(random >> 8) % moves.count], &undo);
            }
        }
    }
    return hash;
}

TEST_F(EvalTest, EvaluationsMatchTheRecordedFingerprint) {
    EXPECT_EQ(evaluation_fingerprint(&b, 2027), 0x533c50c0c474bd81ull);
    set_odd_weights();
    EXPECT_EQ(evaluation_fingerprint(&b, 4049), 0x3fb18418e2b8eea2ull);
}

} // namespace
