#include "board/legal.h"

#include "board/geometry.h"
#include "board/move.h"
#include "support/position_setup.h"

#include <gtest/gtest.h>

namespace {

// A move code from its squares and kind bits, whatever the position says about it.
move_code code(const char *from, const char *to, int32_t kind_bits = 0) {
    return static_cast<move_code>(kind_bits | (square_index64[square_parse_text(from)] << 6) |
                                  square_index64[square_parse_text(to)]);
}

enum question { PSEUDO_MOVE, PSEUDO_QUIET, KING_SAFE, GIVES_CHECK };

struct legal_case {
    const char *fen;
    question asked;
    const char *from;
    const char *to;
    int32_t kind_bits;
    bool answer;
};

constexpr const char *pawns = "2k5/4P3/8/8/8/3p4/4P3/R3K2R w KQ - 0 1";
constexpr const char *pinned_bishop = "4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1";
constexpr const char *pinned_rook = "4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1";

constexpr legal_case legal_cases[] = {
    // Origin empty or holding the opponent's man; capturing an own man.
    {pawns, PSEUDO_MOVE, "c8", "b8", 0, false},
    {pawns, PSEUDO_MOVE, "c3", "c4", 0, false},
    {pawns, PSEUDO_MOVE, "a1", "e1", 0, false},
    // A pawn move to the last rank must be a promotion.
    {pawns, PSEUDO_MOVE, "e7", "e8", 0, false},
    {pawns, PSEUDO_MOVE, "e7", "e8", 0xB000, true},
    {pawns, PSEUDO_QUIET, "e7", "e8", 0xB000, false},
    // Pushes, double pushes and captures of a pawn.
    {pawns, PSEUDO_MOVE, "e2", "e4", 0, true},
    {pawns, PSEUDO_MOVE, "e2", "e3", 0, true},
    {pawns, PSEUDO_MOVE, "e2", "d3", 0, true},
    {pawns, PSEUDO_QUIET, "e2", "d3", 0, false},
    {pawns, PSEUDO_MOVE, "e2", "f3", 0, false},
    {pawns, PSEUDO_MOVE, "e2", "e5", 0, false},
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", PSEUDO_MOVE, "e2", "e4", 0, false},
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", PSEUDO_QUIET, "e2", "e4", 0, false},
    // Sliders need a clear path.
    {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", PSEUDO_MOVE, "a1", "c1", 0, false},
    {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", PSEUDO_QUIET, "a1", "c1", 0, false},
    {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", PSEUDO_QUIET, "a1", "a7", 0, true},
    {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", PSEUDO_MOVE, "b1", "c3", 0, true},
    // Castling only with its kind, and only as the generator would allow it.
    {pawns, PSEUDO_MOVE, "e1", "g1", 0, false},
    {pawns, PSEUDO_MOVE, "e1", "g1", 0x4000, true},
    {pawns, PSEUDO_QUIET, "e1", "g1", 0x4000, true},
    {pawns, PSEUDO_MOVE, "e1", "c1", 0x4000, true},
    {"4k3/8/b7/8/8/8/8/4K2R w K - 0 1", PSEUDO_MOVE, "e1", "g1", 0x4000, false},
    // En passant only where the target is set.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", PSEUDO_MOVE, "e5", "d6", 0xC000, true},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", PSEUDO_QUIET, "e5", "d6", 0xC000, false},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", PSEUDO_MOVE, "e5", "d6", 0xC000, false},
    // No move and the null move are never pseudo-legal.
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", PSEUDO_MOVE, "a1", "a1", 0, false},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", PSEUDO_MOVE, "a1", "d2", 0, false},
    {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", PSEUDO_QUIET, "a1", "d2", 0, false},

    // A pinned bishop may not move at all; a pinned rook only along the file.
    {pinned_bishop, KING_SAFE, "e2", "d3", 0, false},
    {pinned_bishop, KING_SAFE, "e2", "f1", 0, false},
    {pinned_rook, KING_SAFE, "e2", "e5", 0, true},
    {pinned_rook, KING_SAFE, "e2", "e8", 0, true},
    {pinned_rook, KING_SAFE, "e2", "d2", 0, false},
    {pinned_rook, KING_SAFE, "e1", "d1", 0, true},
    // A king may not step onto an attacked square.
    {"4k3/8/8/8/b7/8/8/4K3 w - - 0 1", KING_SAFE, "e1", "d1", 0, false},
    {"4k3/8/8/8/b7/8/8/4K3 w - - 0 1", KING_SAFE, "e1", "f1", 0, true},
    // Castling: the destination decides here, the crossed square is the generator's business.
    {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", KING_SAFE, "e1", "g1", 0x4000, false},
    {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", KING_SAFE, "e1", "g1", 0x4000, true},
    // En passant that opens the rank to the king.
    {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", KING_SAFE, "b5", "c6", 0xC000, false},
    {"8/8/8/KPp5/8/8/8/7k w - c6 0 1", KING_SAFE, "b5", "c6", 0xC000, true},

    // Direct, discovered and special checks.
    {"4k3/8/8/8/8/8/R7/K7 w - - 0 1", GIVES_CHECK, "a2", "e2", 0, true},
    {"4k3/8/8/8/8/4p3/R7/K7 w - - 0 1", GIVES_CHECK, "a2", "e2", 0, false},
    {"8/6k1/8/8/3N4/8/1B6/K7 w - - 0 1", GIVES_CHECK, "d4", "b3", 0, true},
    {"8/6k1/8/8/3N4/8/1B6/K7 w - - 0 1", GIVES_CHECK, "b2", "a3", 0, false},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", GIVES_CHECK, "e1", "g1", 0x4000, true},
    {"5k2/5p2/8/8/8/8/8/4K2R w K - 0 1", GIVES_CHECK, "e1", "g1", 0x4000, false},
    {"8/4P3/5k2/8/8/8/8/K7 w - - 0 1", GIVES_CHECK, "e7", "e8", 0x8000, true},
    {"8/4P3/5k2/8/8/8/8/K7 w - - 0 1", GIVES_CHECK, "e7", "e8", 0xB000, false},
    {"4k3/8/8/8/8/8/3P4/K7 w - - 0 1", GIVES_CHECK, "d2", "d3", 0, false},
    {"8/8/4k3/8/8/8/3P4/K7 w - - 0 1", GIVES_CHECK, "d2", "d4", 0, false},
    {"8/8/8/4k3/8/8/3P4/K7 w - - 0 1", GIVES_CHECK, "d2", "d4", 0, true},
    // En passant that uncovers the rook on the rank.
    {"8/8/8/RPp1k3/8/8/8/K7 w - c6 0 1", GIVES_CHECK, "b5", "c6", 0xC000, true},
};

TEST(LegalTest, Cases) {
    for (const legal_case &c : legal_cases) {
        static board b;
        test_board_from_fen(&b, c.fen);
        const move_code m = code(c.from, c.to, c.kind_bits);
        bool answer = false;
        switch (c.asked) {
        case PSEUDO_MOVE:
            answer = legal_pseudo_move(m, &b);
            break;
        case PSEUDO_QUIET:
            answer = legal_pseudo_quiet(m, &b);
            break;
        case KING_SAFE:
            answer = legal_keeps_king_safe(m, &b);
            break;
        case GIVES_CHECK:
            answer = legal_gives_check(m, &b);
            break;
        }
        EXPECT_EQ(answer, c.answer)
            << c.fen << " " << c.from << c.to << " kind " << c.kind_bits << " question " << c.asked;
    }
}

} // namespace
