#include "eval/endgame.h"

#include "board/board.h"
#include "eval/material.h"

namespace {

// Squares of the normalised lists, by chess file (0 = a) and rank (1..8).
constexpr int32_t square_at(int32_t file, int32_t rank) {
    return 16 * (rank + 3) + file + 4;
}

constexpr int32_t FILE_A = 4, FILE_B = 5, FILE_C = 6, FILE_D = 7;
constexpr int32_t A7 = square_at(0, 7), A8 = square_at(0, 8);
constexpr int32_t B7 = square_at(1, 7), B8 = square_at(1, 8);
constexpr int32_t C7 = square_at(2, 7), C8 = square_at(2, 8);
constexpr int32_t D7 = square_at(3, 7), D8 = square_at(3, 8);
constexpr int32_t E7 = square_at(4, 7), E8 = square_at(4, 8);
constexpr int32_t G7 = square_at(6, 7), H7 = square_at(7, 7);

// Ranks below are chess ranks 1..8; files stay 16x16 files (a = 4).
int32_t file_of(int32_t s) {
    return s & 15;
}

int32_t rank_of(int32_t s) {
    return (s >> 4) - 3;
}

int32_t abs_of(int32_t v) {
    return v < 0 ? -v : v;
}

int32_t distance(int32_t a, int32_t b) {
    int32_t df = abs_of(file_of(a) - file_of(b));
    int32_t dr = abs_of(rank_of(a) - rank_of(b));
    return df > dr ? df : dr;
}

// The unit step that leads from one square to the other along a rank, file or diagonal, or 0.
int32_t unit_step(int32_t from, int32_t to) {
    int32_t df = file_of(to) - file_of(from);
    int32_t dr = rank_of(to) - rank_of(from);
    if (from == to || (df != 0 && dr != 0 && abs_of(df) != abs_of(dr)))
        return 0;
    int32_t sf = df > 0 ? 1 : df < 0 ? -1 : 0;
    int32_t sr = dr > 0 ? 16 : dr < 0 ? -16 : 0;
    return sf + sr;
}

int32_t parity_of(int32_t s) {
    return (s ^ (s >> 4)) & 1;
}

int32_t promotion_square(int32_t pawn) {
    return square_at(file_of(pawn) - 4, 8);
}

bool knight_jump(int32_t a, int32_t b) {
    int32_t df = abs_of(file_of(a) - file_of(b));
    int32_t dr = abs_of(rank_of(a) - rank_of(b));
    return (df == 1 && dr == 2) || (df == 2 && dr == 1);
}

// The bishop stands on the pawn's path or sees a square of it past its own king (no other man
// counts as a blocker).
bool bishop_guards_path(int32_t pawn, int32_t bishop, int32_t bishop_king) {
    for (int32_t s = pawn + 16; rank_of(s) <= 8; s += 16) {
        if (bishop == s)
            return true;
        int32_t step = unit_step(bishop, s);
        if (step == 0 || (abs_of(step) != 15 && abs_of(step) != 17))
            continue;
        bool blocked = unit_step(bishop, bishop_king) == step &&
                       distance(bishop, bishop_king) < distance(bishop, s);
        if (!blocked)
            return true;
    }
    return false;
}

int32_t mirrored(int32_t s, int32_t flip) {
    return s ^ flip;
}

} // namespace

void endgame_square_list(int32_t *list, const board *b, int32_t colour) {
    int32_t n = 0;
    for (int32_t side = colour, pass = 0; pass < 2; ++pass, side ^= 1) {
        for (const int32_t *p = b->piece_list[side]; *p != 0; ++p)
            list[n++] = *p;
        for (const int32_t *p = b->pawn_list[side]; *p != 0; ++p)
            list[n++] = *p;
    }
    list[n] = 0;

    int32_t first_pawn = b->pawn_list[colour][0];
    int32_t flip = 0;
    if (first_pawn != 0 && file_of(first_pawn) >= 8)
        flip ^= 15;
    if (colour == 1)
        flip ^= 240;
    for (int32_t i = 0; i < n; ++i)
        list[i] ^= flip;
}

bool endgame_rule_kpkq(const int32_t *list, int32_t mover) {
    int32_t k = list[0], p = list[1], d = list[2], q = list[3];
    bool pawn_moves = mover == 0;
    if (p == A7) {
        if (k == B7 || k == B8)
            return distance(d, A8) > (pawn_moves ? 3 : 4);
        if (k == A8 || ((k == C7 || k == C8) && q != A8)) {
            if (!pawn_moves && file_of(q) != FILE_B)
                return false;
            return distance(d, A8) > 4;
        }
        return false;
    }
    if (p == C7) {
        if (k == C8)
            return distance(d, C8) > (pawn_moves ? 4 : 5);
        if (k == B7 || k == B8 || k == D7 || k == D8) {
            int32_t t = (k == B7 || k == B8) ? 3 : 4;
            // The queen, c7 and the king in one line: the king shields the pawn.
            if (unit_step(q, C7) == k - C7)
                ++t;
            if (pawn_moves)
                --t;
            return distance(d, C8) > t;
        }
        if (k == A7 || k == A8) {
            if (q == C8 || (!pawn_moves && file_of(q) != FILE_B))
                return false;
            return distance(d, C8) > 3;
        }
        if (k == E7 || k == E8) {
            if (q == C8 || (!pawn_moves && file_of(q) != FILE_D))
                return false;
            return distance(d, C8) > 4;
        }
        return false;
    }
    return false;
}

bool endgame_rule_kpkr(const int32_t *list, int32_t mover) {
    int32_t k = list[0], p = list[1], d = list[2], r = list[3];
    int32_t q8 = promotion_square(p);
    int32_t king_gap = distance(k, p);
    if (king_gap == 2) {
        if (abs_of(rank_of(k) - rank_of(p)) > 1)
            return false;
        if (mover == 1 && file_of(r) != (file_of(k) + file_of(p)) / 2)
            return false;
    } else if (king_gap != 1) {
        return false;
    }
    int32_t t = distance(k, q8) + distance(p, q8);
    if (k == q8)
        ++t;
    if (k == p + 16) {
        if (file_of(p) == FILE_A)
            return false;
        ++t;
    }
    if (rank_of(r) != 8 && file_of(r) != file_of(p))
        --t;
    if (mover == 0)
        --t;
    return t < distance(d, q8);
}

bool endgame_rule_kpkb(const int32_t *list) {
    return bishop_guards_path(list[1], list[3], list[2]);
}

bool endgame_rule_kpkn(const int32_t *list) {
    int32_t p = list[1], n = list[3];
    int32_t last = file_of(p) == FILE_A ? 7 : 8;
    for (int32_t s = p + 16; rank_of(s) <= last; s += 16)
        if (n == s || knight_jump(n, s))
            return true;
    return false;
}

bool endgame_rule_knpk(const int32_t *list) {
    return list[2] == A7 && distance(list[3], A8) <= 1;
}

bool endgame_rule_krpkr(const int32_t *list) {
    int32_t k = list[0], own_rook = list[1], p = list[2], d = list[3], rook = list[4];
    int32_t q8 = promotion_square(p);
    if (d == q8)
        return file_of(rook) > file_of(p);
    if (file_of(d) == file_of(p) && rank_of(d) > rank_of(p))
        return true;
    if (rank_of(p) == 7 && own_rook == q8 && (d == G7 || d == H7) && file_of(rook) == file_of(p))
        return distance(k, p) > (rank_of(rook) >= 4 ? 2 : 1);
    return false;
}

bool endgame_rule_kbpkb(const int32_t *list) {
    int32_t bishop = list[1], p = list[2], d = list[3], defender = list[4];
    if (parity_of(bishop) == parity_of(defender))
        return false;
    return bishop_guards_path(p, defender, d);
}

bool endgame_rule_kpk(int32_t pawn, int32_t attacker, int32_t defender, int32_t mover) {
    int32_t rank = rank_of(pawn);
    bool pawn_moves = mover == 0;
    if (defender == pawn + 16) {
        if (rank <= 6)
            return true;
        bool behind = attacker == pawn - 15 || attacker == pawn - 17;
        if (pawn_moves == behind)
            return true;
    } else if (defender == pawn + 32) {
        if (rank <= 5 || !pawn_moves)
            return true;
        if (attacker != pawn - 1 && attacker != pawn + 1)
            return true;
    } else {
        bool beside = attacker == pawn - 1 || attacker == pawn + 1;
        bool in_front = attacker == pawn + 15 || attacker == pawn + 16 || attacker == pawn + 17;
        if ((beside || (in_front && rank <= 4)) && pawn_moves && defender == attacker + 32)
            return true;
    }

    // Rook pawn: the defender in the corner, or shut in front of the c-file.
    if (file_of(pawn) != FILE_A)
        return false;
    if (distance(defender, A8) <= 1)
        return true;
    if (file_of(attacker) != FILE_A)
        return false;
    // On the 7th rank the pawn queens before a king on the c-file gets back to the corner.
    if (rank >= 7)
        return false;
    int32_t counted_rank = rank < 3 ? 3 : rank;
    return file_of(defender) == FILE_C && rank_of(defender) > counted_rank;
}

bool endgame_known_draw(const board *b, int32_t thread) {
    if (b->men_total >= 5)
        return false;
    material_entry entry;
    material_probe(&entry, b, thread);
    if ((entry.draw_flags & 1) == 0)
        return false;

    switch (entry.endgame_kind) {
    case ENDGAME_KK:
    case ENDGAME_KBK:
    case ENDGAME_KKB:
    case ENDGAME_KNK:
    case ENDGAME_KKN:
        return true;
    case ENDGAME_KPK:
    case ENDGAME_KKP: {
        int32_t c = entry.endgame_kind == ENDGAME_KPK ? 0 : 1;
        int32_t pawn = b->pawn_list[c][0];
        int32_t flip = (c == 1 ? 240 : 0) ^ (file_of(pawn) >= 8 ? 15 : 0);
        return endgame_rule_kpk(mirrored(pawn, flip), mirrored(b->piece_list[c][0], flip),
                                mirrored(b->piece_list[c ^ 1][0], flip), b->side_to_move ^ c);
    }
    case ENDGAME_KBKB:
        return parity_of(b->piece_list[0][1]) == parity_of(b->piece_list[1][1]);
    case ENDGAME_KBPK:
    case ENDGAME_KKBP: {
        int32_t c = entry.endgame_kind == ENDGAME_KBPK ? 0 : 1;
        int32_t pawn = b->pawn_list[c][0];
        int32_t flip = (c == 1 ? 240 : 0) ^ (file_of(pawn) >= 8 ? 15 : 0);
        int32_t bishop = mirrored(b->piece_list[c][1], flip);
        int32_t defender = mirrored(b->piece_list[c ^ 1][0], flip);
        return file_of(mirrored(pawn, flip)) == FILE_A && distance(defender, A8) <= 1 &&
               parity_of(bishop) == 0;
    }
    default:
        return false;
    }
}
