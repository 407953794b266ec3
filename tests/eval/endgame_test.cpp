#include "eval/endgame.h"

#include "board/attack.h"
#include "eval/eval_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

struct draw_case {
    const char *fen;
    bool draw;
};

constexpr draw_case known_draws[] = {
    // Bare kings, a lone minor piece.
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
    {"4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", true},
    {"4k3/8/8/8/8/8/8/1n2K3 w - - 0 1", true},
    // The defending king directly in front of the pawn.
    {"8/8/8/4k3/4P3/8/8/K7 w - - 0 1", true},
    {"8/8/8/4k3/4P3/8/8/K7 b - - 0 1", true},
    {"4k3/4P3/4K3/8/8/8/8/8 b - - 0 1", true},
    {"4k3/4P3/3K4/8/8/8/8/8 w - - 0 1", true},
    {"4k3/4P3/3K4/8/8/8/8/8 b - - 0 1", false},
    // The pawn on its 5th rank, its king beside it, the pawn side to move, the defender two
    // squares in front.
    {"8/4k3/8/3KP3/8/8/8/8 w - - 0 1", true},
    // Rook pawns against the king in the corner.
    {"k7/8/8/P7/8/8/8/7K w - - 0 1", true},
    {"k7/8/8/P7/8/8/8/7K b - - 0 1", true},
    {"k7/8/8/P7/8/8/2K5/8 w - - 0 1", true},
    {"8/p7/8/8/8/8/8/K6k w - - 0 1", true},
    {"8/p7/8/8/8/8/8/K6k b - - 0 1", true},
    // A rook pawn on its 7th rank with its king behind it: queens past a king on the c-file.
    {"2k5/P7/8/8/8/8/8/K7 w - - 0 1", false},
    {"k7/8/8/8/8/8/p7/2K5 b - - 0 1", false},
    {"5k2/7P/8/8/8/8/8/7K w - - 0 1", false},
    {"7k/8/8/8/8/8/7p/5K2 b - - 0 1", false},
    // Below the 7th rank the c-file clause still holds.
    {"8/2k5/P7/8/8/8/8/K7 w - - 0 1", true},
    // Bishop and rook pawn: only the bishop that cannot reach the corner draws.
    {"k7/8/8/P7/8/8/8/2B1K3 w - - 0 1", true},
    {"k7/8/8/P7/8/8/8/1B2K3 w - - 0 1", false},
    {"7k/8/8/7P/8/8/8/2B1K3 w - - 0 1", false},
    {"7k/8/8/7P/8/8/8/1B2K3 w - - 0 1", true},
    {"4k3/8/8/8/8/8/2b4p/K7 b - - 0 1", false},
    {"4k3/8/8/8/8/8/4b2p/7K b - - 0 1", false},
    {"4k3/8/8/8/8/8/5b1p/7K b - - 0 1", true},
    // Bishops of the same colour draw, of opposite colours the test says nothing.
    {"4k3/8/1b6/8/8/8/8/4B1K1 w - - 0 1", true},
    {"4k3/8/2b5/8/8/8/8/4B1K1 w - - 0 1", false},
    // Never a known draw.
    {"4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", false},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
    {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", false},
    {"4k3/8/8/8/8/8/8/1n2KN2 w - - 0 1", false},
    {"4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", false},
    {"k7/8/8/P7/8/8/8/1B1BK3 w - - 0 1", false},
};

TEST(EndgameKnownDraw, CasesOfTheRules) {
    evaluation_defaults();
    for (const draw_case &c : known_draws) {
        auto b = eval_fixture_board(c.fen);
        EXPECT_EQ(endgame_known_draw(b.get(), 0), c.draw) << c.fen;
    }
}

TEST(EndgameSquareList, NormalisesForThePawnSide) {
    evaluation_defaults();
    // White Kg1, Rh1, Ph5 against Kb8, Rd8: the pawn side mirrored left to right.
    auto b = eval_fixture_board("1k1r4/8/8/7P/8/8/8/6KR w - - 0 1");
    int32_t list[8];
    endgame_square_list(list, b.get(), 0);
    // g1 -> b1, h1 -> a1, h5 -> a5, b8 -> g8, d8 -> e8.
    EXPECT_EQ(list[0], 69);
    EXPECT_EQ(list[1], 68);
    EXPECT_EQ(list[2], 132);
    EXPECT_EQ(list[3], 186);
    EXPECT_EQ(list[4], 184);
    EXPECT_EQ(list[5], 0);

    // Black pawn on b4 with black to play: mirrored top to bottom only.
    auto black = eval_fixture_board("8/8/8/8/1p6/8/1k6/3K4 b - - 0 1");
    endgame_square_list(list, black.get(), 1);
    EXPECT_EQ(list[0], 16 * (7 + 3) + 5); // b2 -> b7
    EXPECT_EQ(list[1], 16 * (5 + 3) + 5); // b4 -> b5
    EXPECT_EQ(list[2], 16 * (8 + 3) + 7); // d1 -> d8
    EXPECT_EQ(list[3], 0);
}

struct rule_case {
    const char *fen;
    int32_t colour; // the pawn side
    bool draw;
};

bool rule_says_draw(const board *b, int32_t colour) {
    material_entry e;
    material_compute(&e, b->kind_count);
    // Only the endings with a rule, and the pawn on the side the case names.
    EXPECT_NE(e.endgame_kind, ENDGAME_NONE);
    EXPECT_NE(b->kind_count[KIND_WHITE_PAWN + colour], 0);
    return endgame_draw_rule_holds(b, e.endgame_kind);
}

constexpr rule_case rule_cases[] = {
    // Pawn against bishop: the bishop sees a square of the path, unless its own king is in the
    // way.
    {"7k/8/8/3P4/8/b7/8/K7 w - - 0 1", 0, true},
    {"3k4/8/8/3P4/b7/8/8/K7 w - - 0 1", 0, true},
    {"7k/8/8/3P4/8/1b6/8/K7 w - - 0 1", 0, false},
    {"7k/8/8/3P4/8/6b1/8/K7 w - - 0 1", 0, true},
    {"8/8/8/2kP4/8/b7/8/K7 w - - 0 1", 0, false},
    // Pawn against knight.
    {"7k/8/2n5/3P4/8/8/8/K7 w - - 0 1", 0, true},
    {"7k/8/P1n5/8/8/8/8/K7 w - - 0 1", 0, true},
    {"7k/2n5/P7/8/8/8/8/K7 w - - 0 1", 0, false},
    // Knight and rook pawn against the king in the corner.
    {"k7/P7/8/8/8/8/8/N5K1 w - - 0 1", 0, true},
    {"2k5/P7/8/8/8/8/8/N5K1 w - - 0 1", 0, false},
    // Rook and pawn against rook: the defending king on the pawn's file ahead of it.
    {"3k3r/8/3P4/4K3/8/8/8/7R w - - 0 1", 0, true},
    {"r2k4/8/3P4/4K3/8/8/8/7R w - - 0 1", 0, false},
    {"8/3k4/8/3P4/4K3/8/8/r6R w - - 0 1", 0, true},
    // Pawn on the 7th against the queen: the defending king far away or near.
    {"1K6/P7/8/8/8/8/8/q6k w - - 0 1", 0, true},
    {"1K6/P7/8/8/8/8/8/q1k5 w - - 0 1", 0, true},
    {"1K6/P7/2k5/8/8/8/8/q7 w - - 0 1", 0, false},
    // Pawn on c7: the king in front, or beside it with the queen's line through the pawn.
    {"2K5/2P5/8/8/8/8/8/q6k w - - 0 1", 0, true},
    {"2K5/2P5/8/8/6k1/8/8/q7 w - - 0 1", 0, false},
    {"1K6/2P5/8/4qk2/8/8/8/8 w - - 0 1", 0, false},
    {"1K6/2P5/8/5k2/4q3/8/8/8 w - - 0 1", 0, true},
    // Pawn against rook: the king beside the pawn, or two files off with the rook between.
    {"8/8/1KP5/8/8/8/8/r6k w - - 0 1", 0, true},
    {"8/8/1KP1k3/8/8/8/8/r7 w - - 0 1", 0, false},
    {"8/8/8/K1P5/8/8/8/1r5k b - - 0 1", 0, true},
    {"8/8/8/K1P5/8/8/8/3r3k b - - 0 1", 0, false},
    // The same for Black's pawn.
    {"Q6K/8/8/8/8/8/p7/1k6 b - - 0 1", 1, true},
    {"Q7/8/8/8/8/2K5/p7/1k6 b - - 0 1", 1, false},
};

TEST(EndgameRules, CasesOfTheRules) {
    evaluation_defaults();
    for (const rule_case &c : rule_cases) {
        auto b = eval_fixture_board(c.fen);
        EXPECT_EQ(rule_says_draw(b.get(), c.colour), c.draw) << c.fen;
    }
}

// Whether the men of a colour attack the other king: a position with that colour to move could
// not be set up.
bool attacks_other_king(const char *cells, int32_t colour) {
    auto b = std::make_unique<board>();
    board_reset(b.get());
    int32_t n = 0, king = 0;
    for (int32_t i = 0; i < 64; ++i) {
        if (!cells[i])
            continue;
        int32_t code = piece_from_letter(cells[i]);
        b->cell[square_from_index64[i]] = code;
        if ((code & (colour + 1)) && !(code & 12))
            b->piece_list[colour][n++] = square_from_index64[i];
        if (code == (128 | ((colour ^ 1) + 1)))
            king = square_from_index64[i];
    }
    b->piece_list[colour][n] = 0;
    return attack_square_attacked(b.get(), king, colour);
}

// The rules answer alike for a position with White's pawn and its colour-flipped twin with
// Black's pawn, either side to move.
TEST(EndgameRules, ColourFlippedTwinsAgree) {
    evaluation_defaults();
    const char *endings[] = {"KPkq", "KPkr", "KPkb", "KPkn", "KNPk", "KRPkr", "KBPkb"};
    std::mt19937 rng(3);
    int32_t compared = 0, draws = 0;
    for (const char *men : endings) {
        for (int32_t n = 0; n < 3000; ++n) {
            char cells[64] = {};
            bool ok = true;
            for (const char *m = men; *m && ok; ++m) {
                int32_t sq = static_cast<int32_t>(rng() % 64);
                if (*m == 'P')
                    sq = 8 + static_cast<int32_t>(rng() % 48);
                if (cells[sq])
                    ok = false;
                else
                    cells[sq] = *m;
            }
            int32_t wk = -1, bk = -1;
            for (int32_t i = 0; i < 64; ++i) {
                if (cells[i] == 'K')
                    wk = i;
                if (cells[i] == 'k')
                    bk = i;
            }
            if (!ok || (std::abs((wk & 7) - (bk & 7)) <= 1 && std::abs((wk >> 3) - (bk >> 3)) <= 1))
                continue;
            char flipped[64] = {};
            for (int32_t i = 0; i < 64; ++i)
                if (cells[i])
                    flipped[i ^ 56] =
                        static_cast<char>(std::isupper(static_cast<unsigned char>(cells[i]))
                                              ? std::tolower(static_cast<unsigned char>(cells[i]))
                                              : std::toupper(static_cast<unsigned char>(cells[i])));
            for (int32_t stm = 0; stm < 2; ++stm) {
                if (attacks_other_king(cells, stm))
                    continue;
                std::string fen =
                    eval_fixture_placement(cells) + (stm ? " b - - 0 1" : " w - - 0 1");
                std::string twin =
                    eval_fixture_placement(flipped) + (stm ? " w - - 0 1" : " b - - 0 1");
                auto b = eval_fixture_board(fen.c_str());
                auto t = eval_fixture_board(twin.c_str());
                bool draw = rule_says_draw(b.get(), 0);
                ASSERT_EQ(draw, rule_says_draw(t.get(), 1)) << fen << " / " << twin;
                ++compared;
                draws += draw;
            }
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(draws, compared / 20);
}

// King and pawn against king, solved exactly by retrograde iteration: White has the pawn.
class kpk_solver {
  public:
    kpk_solver() : won_(2 * 64 * 64 * 64, 0), legal_(2 * 64 * 64 * 64, 0) {
        for (int32_t stm = 0; stm < 2; ++stm)
            for (int32_t wk = 0; wk < 64; ++wk)
                for (int32_t bk = 0; bk < 64; ++bk)
                    for (int32_t p = 8; p < 56; ++p)
                        legal_[index(stm, wk, bk, p)] = is_legal(stm, wk, bk, p);
        bool changed = true;
        while (changed) {
            changed = false;
            for (int32_t stm = 0; stm < 2; ++stm)
                for (int32_t wk = 0; wk < 64; ++wk)
                    for (int32_t bk = 0; bk < 64; ++bk)
                        for (int32_t p = 8; p < 56; ++p) {
                            size_t i = index(stm, wk, bk, p);
                            if (!legal_[i] || won_[i])
                                continue;
                            if (stm == 0 ? white_wins(wk, bk, p) : black_loses(wk, bk, p)) {
                                won_[i] = 1;
                                changed = true;
                            }
                        }
        }
    }

    bool legal(int32_t stm, int32_t wk, int32_t bk, int32_t p) const {
        return legal_[index(stm, wk, bk, p)] != 0;
    }
    bool won(int32_t stm, int32_t wk, int32_t bk, int32_t p) const {
        return won_[index(stm, wk, bk, p)] != 0;
    }

  private:
    static size_t index(int32_t stm, int32_t wk, int32_t bk, int32_t p) {
        return ((static_cast<size_t>(stm) * 64 + wk) * 64 + bk) * 64 + p;
    }
    static int32_t file(int32_t s) {
        return s & 7;
    }
    static int32_t rank(int32_t s) {
        return s >> 3;
    }
    static int32_t dist(int32_t a, int32_t b) {
        return std::max(std::abs(file(a) - file(b)), std::abs(rank(a) - rank(b)));
    }
    static bool pawn_attacks(int32_t p, int32_t s) {
        return rank(s) == rank(p) + 1 && std::abs(file(s) - file(p)) == 1;
    }
    static bool is_legal(int32_t stm, int32_t wk, int32_t bk, int32_t p) {
        if (wk == bk || wk == p || bk == p || dist(wk, bk) <= 1)
            return false;
        return !(stm == 0 && pawn_attacks(p, bk)); // Black, not to move, would be in check
    }
    template <typename F> static void king_moves(int32_t k, F &&f) {
        for (int32_t df = -1; df <= 1; ++df)
            for (int32_t dr = -1; dr <= 1; ++dr) {
                if (!df && !dr)
                    continue;
                int32_t nf = file(k) + df, nr = rank(k) + dr;
                if (nf >= 0 && nf < 8 && nr >= 0 && nr < 8)
                    f(nr * 8 + nf);
            }
    }
    // A queen or rook on q of the last rank, Black to move: won unless Black can take it or is
    // stalemated. (King and queen, or king and rook, against king wins from every other
    // position with White to move.)
    static bool promotion_wins(int32_t wk, int32_t bk, int32_t q, bool diagonals) {
        auto attacked_by_piece = [&](int32_t s) {
            int32_t df = file(s) - file(q), dr = rank(s) - rank(q);
            bool line = df == 0 || dr == 0 || (diagonals && std::abs(df) == std::abs(dr));
            if (s == q || !line)
                return false;
            int32_t sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            for (int32_t t = q + sr * 8 + sf; t != s; t += sr * 8 + sf)
                if (t == wk)
                    return false; // the black king's own square does not block: it moves
            return true;
        };
        bool in_check = attacked_by_piece(bk);
        bool has_move = false, can_take = false;
        king_moves(bk, [&](int32_t s) {
            if (dist(s, wk) <= 1)
                return;
            if (s == q) {
                has_move = can_take = true;
                return;
            }
            if (!attacked_by_piece(s))
                has_move = true;
        });
        if (!has_move)
            return in_check;
        return !can_take;
    }
    bool white_wins(int32_t wk, int32_t bk, int32_t p) const {
        bool win = false;
        king_moves(wk, [&](int32_t s) {
            if (s != p && dist(s, bk) > 1 && won_[index(1, s, bk, p)])
                win = true;
        });
        if (win)
            return true;
        int32_t push = p + 8;
        if (push == wk || push == bk)
            return false;
        if (rank(push) == 7)
            return promotion_wins(wk, bk, push, true) || promotion_wins(wk, bk, push, false);
        if (legal_[index(1, wk, bk, push)] && won_[index(1, wk, bk, push)])
            return true;
        int32_t two = p + 16;
        return rank(p) == 1 && two != wk && two != bk && won_[index(1, wk, bk, two)];
    }
    bool black_loses(int32_t wk, int32_t bk, int32_t p) const {
        bool any_move = false, escape = false;
        king_moves(bk, [&](int32_t s) {
            if (dist(s, wk) <= 1 || pawn_attacks(p, s))
                return;
            any_move = true;
            if (s == p || !won_[index(0, wk, s, p)])
                escape = true;
        });
        if (!any_move)
            return pawn_attacks(p, bk); // mate, else stalemate
        return !escape;
    }

    std::vector<uint8_t> won_;
    std::vector<uint8_t> legal_;
};

std::string kpk_fen(int32_t wk, int32_t bk, int32_t p, int32_t stm, bool black_pawn) {
    char cells[64] = {};
    cells[wk] = 'K';
    cells[bk] = 'k';
    cells[p] = 'P';
    if (black_pawn) {
        char flipped[64] = {};
        for (int32_t s = 0; s < 64; ++s)
            if (cells[s])
                flipped[s ^ 56] = static_cast<char>(cells[s] == 'K'   ? 'k'
                                                    : cells[s] == 'k' ? 'K'
                                                                      : 'p');
        std::memcpy(cells, flipped, sizeof cells);
        stm ^= 1;
    }
    return eval_fixture_placement(cells) + (stm == 0 ? " w - - 0 1" : " b - - 0 1");
}

// The known-draw test never calls a won king-and-pawn position a draw: every legal position,
// either side to move, the pawn White's or (colour-flipped) Black's.
TEST(EndgameKnownDraw, KingAndPawnNeverCallsAWinADraw) {
    evaluation_defaults();
    kpk_solver solver;
    int32_t positions = 0, draws = 0, false_draws = 0;
    std::string first_false;
    auto b = std::make_unique<board>();
    for (int32_t black_pawn = 0; black_pawn < 2; ++black_pawn)
        for (int32_t stm = 0; stm < 2; ++stm)
            for (int32_t wk = 0; wk < 64; ++wk)
                for (int32_t bk = 0; bk < 64; ++bk)
                    for (int32_t p = 8; p < 56; ++p) {
                        if (!solver.legal(stm, wk, bk, p))
                            continue;
                        std::string fen = kpk_fen(wk, bk, p, stm, black_pawn != 0);
                        board_from_fen(b.get(), fen.c_str());
                        ++positions;
                        if (!endgame_known_draw(b.get(), 0))
                            continue;
                        ++draws;
                        if (solver.won(stm, wk, bk, p)) {
                            if (false_draws++ == 0)
                                first_false = fen;
                        }
                    }
    EXPECT_EQ(false_draws, 0) << "first: " << first_false;
    EXPECT_GT(draws, positions / 50);
    // The solver itself on positions every player knows.
    EXPECT_TRUE(solver.won(0, 44, 60, 36)); // Ke6 Pe5 against Ke8, either side to move
    EXPECT_TRUE(solver.won(1, 44, 60, 36));
    EXPECT_FALSE(solver.won(0, 0, 36, 28));  // Ka1 Pe4 against Ke5
    EXPECT_TRUE(solver.won(0, 0, 58, 48));   // Ka1 Pa7 against Kc8: a8=Q
    EXPECT_FALSE(solver.won(1, 40, 56, 48)); // Ka6 Pa7 against Ka8, Black to move: stalemate
}

} // namespace
