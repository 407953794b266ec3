/*
 * Decides by fixed geometric rules whether a small ending counts as a draw. There are two ways in:
 * one looks up a rule by ending code in a constant table, the other probes the material entry and
 * handles endings of at most four men itself. Both first mirror the board so that the pawn's owner
 * plays up the board and the pawn stands on the left half. The rules therefore speak only of white
 * pawns on files a to d, and a mover of 0 means the pawn's side is to move.
 */
#include "eval/endgame.h"

#include "board/attack.h"
#include "board/board.h"
#include "board/geometry.h"
#include "eval/material.h"

#include <array>

namespace {

// Ranks below are chess ranks 1..8; files stay 16x16 files (a = FILE_A).
int32_t rank_of(int32_t s) {
    return square_rank(s) - RANK_1 + 1;
}

int32_t abs_of(int32_t v) {
    return v < 0 ? -v : v;
}

// The colour of a square as 0 or 1. Mirroring files or ranks alone swaps the value, so compare
// only squares mirrored the same way.
int32_t parity_of(int32_t s) {
    return (s ^ (s >> 4)) & 1;
}

// Valid only for a mirrored pawn, which promotes on White's last rank whichever colour owns it.
int32_t promotion_square(int32_t pawn) {
    return promotion_row[COLOUR_WHITE] | square_file(pawn);
}

// The bishop stands on the pawn's path or sees a square of it past its own king (no other man
// counts as a blocker).
bool bishop_guards_path(int32_t pawn, int32_t bishop, int32_t bishop_king) {
    for (int32_t s = pawn + 16; rank_of(s) <= 8; s += 16) {
        if (bishop == s) {
            return true;
        }
        int32_t step = attack_line_step(bishop, s);
        if ((step_slider_mask[step + STEP_OFFSET] & PIECE_FLAG_BISHOP) == 0) {
            continue;
        }
        // The king blocks only when it lies in the same direction as s and nearer to the bishop; a
        // king beyond s does no harm.
        bool blocked = attack_line_step(bishop, bishop_king) == step &&
                       attack_distance(bishop, bishop_king) < attack_distance(bishop, s);
        if (!blocked) {
            return true;
        }
    }
    return false;
}

int32_t mirrored(int32_t s, int32_t flip) {
    return s ^ flip;
}

} // namespace

// Writes colour's king, pieces and pawns, then the other side's in the same order, and ends with
// 0. The rules index this order directly: king and pawn against king and queen gives king, pawn,
// king, queen. The list needs one slot more than there are men.
void endgame_square_list(int32_t *list, const board *b, int32_t colour) {
    int32_t n = 0;
    for (int32_t side = colour, pass = 0; pass < 2; ++pass, side ^= 1) {
        for (const int32_t *p = b->piece_list[side]; *p != 0; ++p) {
            list[n++] = *p;
        }
        for (const int32_t *p = b->pawn_list[side]; *p != 0; ++p) {
            list[n++] = *p;
        }
    }
    list[n] = 0;

    int32_t first_pawn = b->pawn_list[colour][0];
    int32_t flip = 0;
    // XOR with 15 turns file f into 15 - f, and XOR with 240 does the same to the rank. Only the
    // pawn's file decides the first, and both can apply together. The closing 0 is left
    // unmirrored.
    if (first_pawn != 0 && square_file(first_pawn) >= 8) {
        flip ^= 15;
    }
    if (colour == 1) {
        flip ^= 240;
    }
    for (int32_t i = 0; i < n; ++i) {
        list[i] ^= flip;
    }
}

// Only a pawn on a7 or c7 can draw. The rest depends on where its king stands and on the queen's
// king being too far away to help.
bool endgame_rule_kpkq(const int32_t *list, int32_t mover) {
    int32_t k = list[0], p = list[1], d = list[2], q = list[3];
    bool pawn_moves = mover == 0;
    if (p == SQUARE_A7) {
        if (k == SQUARE_B7 || k == SQUARE_B8) {
            // At distance 4 from a8 this is a draw with the pawn's side to move, but not with the
            // queen to move.
            return attack_distance(d, SQUARE_A8) > (pawn_moves ? 3 : 4);
        }
        if (k == SQUARE_A8 || ((k == SQUARE_C7 || k == SQUARE_C8) && q != SQUARE_A8)) {
            if (!pawn_moves && square_file(q) != FILE_B) {
                return false;
            }
            return attack_distance(d, SQUARE_A8) > 4;
        }
        return false;
    }
    if (p == SQUARE_C7) {
        if (k == SQUARE_C8) {
            return attack_distance(d, SQUARE_C8) > (pawn_moves ? 4 : 5);
        }
        if (k == SQUARE_B7 || k == SQUARE_B8 || k == SQUARE_D7 || k == SQUARE_D8) {
            // t is the largest distance from c8 at which the queen's king still arrives in time.
            // With the pawn's king on b7, no such line and the pawn to move, t is 3 - 1 = 2, so
            // distance 3 already draws.
            int32_t t = (k == SQUARE_B7 || k == SQUARE_B8) ? 3 : 4;
            // The queen, c7 and the king in one line: the king shields the pawn.
            if (attack_line_step(q, SQUARE_C7) == k - SQUARE_C7) {
                ++t;
            }
            if (pawn_moves) {
                --t;
            }
            return attack_distance(d, SQUARE_C8) > t;
        }
        if (k == SQUARE_A7 || k == SQUARE_A8) {
            if (q == SQUARE_C8 || (!pawn_moves && square_file(q) != FILE_B)) {
                return false;
            }
            return attack_distance(d, SQUARE_C8) > 3;
        }
        if (k == SQUARE_E7 || k == SQUARE_E8) {
            if (q == SQUARE_C8 || (!pawn_moves && square_file(q) != FILE_D)) {
                return false;
            }
            return attack_distance(d, SQUARE_C8) > 4;
        }
        return false;
    }
    return false;
}

// Compares a race: t estimates the moves the pawn's side needs, and the rule holds when the
// defending king is farther than t from the promotion square. Pawn c6, king b7, rook h8, pawn to
// move: 1 + 2 - 1 = 2, so the king must be at least 3 away.
bool endgame_rule_kpkr(const int32_t *list, int32_t mover) {
    int32_t k = list[0], p = list[1], d = list[2], r = list[3];
    int32_t q8 = promotion_square(p);
    int32_t king_gap = attack_distance(k, p);
    if (king_gap == 2) {
        // At distance 2 the king must be two files away, not merely two ranks. With the rook to
        // move, the rook must also stand on the file between king and pawn.
        if (abs_of(rank_of(k) - rank_of(p)) > 1) {
            return false;
        }
        if (mover == 1 && square_file(r) != (square_file(k) + square_file(p)) / 2) {
            return false;
        }
    } else if (king_gap != 1) {
        return false;
    }
    int32_t t = attack_distance(k, q8) + attack_distance(p, q8);
    // A king on the promotion square or directly ahead of the pawn must first step aside, which
    // costs a move. Ahead of an a-pawn the rule gives up instead.
    if (k == q8) {
        ++t;
    }
    if (k == p + 16) {
        if (square_file(p) == FILE_A) {
            return false;
        }
        ++t;
    }
    if (rank_of(r) != 8 && square_file(r) != square_file(p)) {
        --t;
    }
    if (mover == 0) {
        --t;
    }
    return t < attack_distance(d, q8);
}

bool endgame_rule_kpkb(const int32_t *list) {
    return bishop_guards_path(list[1], list[3], list[2]);
}

bool endgame_rule_kpkn(const int32_t *list) {
    int32_t p = list[1], n = list[3];
    // On the a-file the knight must reach the path by a7; touching only a8 does not count. A pawn
    // already on a7 thus gives false.
    int32_t last = square_file(p) == FILE_A ? 7 : 8;
    for (int32_t s = p + 16; rank_of(s) <= last; s += 16) {
        if (n == s || (delta_piece_mask[s - n + DELTA_OFFSET] & PIECE_FLAG_KNIGHT) != 0) {
            return true;
        }
    }
    return false;
}

bool endgame_rule_knpk(const int32_t *list) {
    return list[2] == SQUARE_A7 && attack_distance(list[3], SQUARE_A8) <= 1;
}

bool endgame_rule_krpkr(const int32_t *list) {
    int32_t k = list[0], own_rook = list[1], p = list[2], d = list[3], rook = list[4];
    int32_t q8 = promotion_square(p);
    // This must come before the general test for a king ahead of the pawn, which would accept the
    // promotion square whatever the rook's file.
    if (d == q8) {
        return square_file(rook) > square_file(p);
    }
    if (square_file(d) == square_file(p) && rank_of(d) > rank_of(p)) {
        return true;
    }
    if (rank_of(p) == 7 && own_rook == q8 && (d == SQUARE_G7 || d == SQUARE_H7) &&
        square_file(rook) == square_file(p)) {
        // With the rook on rank 4 or higher the pawn's king must be at least 3 away; on a lower
        // rank, 2 is enough.
        return attack_distance(k, p) > (rank_of(rook) >= 4 ? 2 : 1);
    }
    return false;
}

bool endgame_rule_kbpkb(const int32_t *list) {
    int32_t bishop = list[1], p = list[2], d = list[3], defender = list[4];
    // Bishops on the same colour could oppose each other on the path, so only opposite colours
    // count.
    if (parity_of(bishop) == parity_of(defender)) {
        return false;
    }
    return bishop_guards_path(p, defender, d);
}

bool endgame_rule_kpk(int32_t pawn, int32_t attacker, int32_t defender, int32_t mover) {
    int32_t rank = rank_of(pawn);
    bool pawn_moves = mover == 0;
    if (defender == pawn + 16) {
        if (rank <= 6) {
            return true;
        }
        bool behind = attacker == pawn - 15 || attacker == pawn - 17;
        // With the pawn on d7 and the defender on d8, an attacker on c6 or e6 draws only when it
        // is to move. From elsewhere the draw needs the defender to move.
        if (pawn_moves == behind) {
            return true;
        }
    } else if (defender == pawn + 32) {
        if (rank <= 5 || !pawn_moves) {
            return true;
        }
        if (attacker != pawn - 1 && attacker != pawn + 1) {
            return true;
        }
    } else {
        bool beside = attacker == pawn - 1 || attacker == pawn + 1;
        bool in_front = attacker == pawn + 15 || attacker == pawn + 16 || attacker == pawn + 17;
        // The defender faces the attacker with one square between them and the pawn's side must
        // move, so the defender holds the opposition.
        if ((beside || (in_front && rank <= 4)) && pawn_moves && defender == attacker + 32) {
            return true;
        }
    }

    // Rook pawn: the defender in the corner, or shut in front of the c-file.
    if (square_file(pawn) != FILE_A) {
        return false;
    }
    if (attack_distance(defender, SQUARE_A8) <= 1) {
        return true;
    }
    if (square_file(attacker) != FILE_A) {
        return false;
    }
    // On the 7th rank the pawn queens before a king on the c-file gets back to the corner.
    if (rank >= 7) {
        return false;
    }
    // A pawn on rank 2 counts as on rank 3, since its double step saves a move. The defender on
    // the c-file must then stand on c4 or higher.
    int32_t counted_rank = rank < 3 ? 3 : rank;
    return square_file(defender) == FILE_C && rank_of(defender) > counted_rank;
}

namespace {

// The draw rule of each small ending with a pawn, by endgame_kind: the colour that has the pawn
// and the rule (taking the list normalised for that colour and whether it is to move).
struct draw_rule {
    int32_t owner;
    bool (*holds)(const int32_t *list, int32_t mover);
};

constexpr int32_t ENDGAME_CODES = ENDGAME_KBKBP + 1;

// Codes without a rule keep a null pointer, which the lookup tests. Both colours of an ending
// share one rule and differ only in owner. The size rests on ENDGAME_KBKBP being the highest code
// listed here.
constexpr std::array<draw_rule, ENDGAME_CODES> draw_rules = [] {
    std::array<draw_rule, ENDGAME_CODES> rules{};
    const auto kpkq = [](const int32_t *list, int32_t mover) {
        return endgame_rule_kpkq(list, mover);
    };
    const auto kpkr = [](const int32_t *list, int32_t mover) {
        return endgame_rule_kpkr(list, mover);
    };
    const auto kpkb = [](const int32_t *list, int32_t) { return endgame_rule_kpkb(list); };
    const auto kpkn = [](const int32_t *list, int32_t) { return endgame_rule_kpkn(list); };
    const auto knpk = [](const int32_t *list, int32_t) { return endgame_rule_knpk(list); };
    const auto krpkr = [](const int32_t *list, int32_t) { return endgame_rule_krpkr(list); };
    const auto kbpkb = [](const int32_t *list, int32_t) { return endgame_rule_kbpkb(list); };
    rules[ENDGAME_KPKQ] = {COLOUR_WHITE, kpkq};
    rules[ENDGAME_KQKP] = {COLOUR_BLACK, kpkq};
    rules[ENDGAME_KPKR] = {COLOUR_WHITE, kpkr};
    rules[ENDGAME_KRKP] = {COLOUR_BLACK, kpkr};
    rules[ENDGAME_KPKB] = {COLOUR_WHITE, kpkb};
    rules[ENDGAME_KBKP] = {COLOUR_BLACK, kpkb};
    rules[ENDGAME_KPKN] = {COLOUR_WHITE, kpkn};
    rules[ENDGAME_KNKP] = {COLOUR_BLACK, kpkn};
    rules[ENDGAME_KNPK] = {COLOUR_WHITE, knpk};
    rules[ENDGAME_KKNP] = {COLOUR_BLACK, knpk};
    rules[ENDGAME_KRPKR] = {COLOUR_WHITE, krpkr};
    rules[ENDGAME_KRKRP] = {COLOUR_BLACK, krpkr};
    rules[ENDGAME_KBPKB] = {COLOUR_WHITE, kbpkb};
    rules[ENDGAME_KBKBP] = {COLOUR_BLACK, kbpkb};
    return rules;
}();

} // namespace

// The ending must match the men on the board, because the rule reads list slots by position.
bool endgame_draw_rule_holds(const board *b, int32_t ending) {
    if (ending < 0 || ending >= ENDGAME_CODES || draw_rules[ending].holds == nullptr) {
        return false;
    }
    const draw_rule &rule = draw_rules[ending];
    int32_t list[8];
    endgame_square_list(list, b, rule.owner);
    return rule.holds(list, b->side_to_move ^ rule.owner);
}

bool endgame_known_draw(const board *b, int32_t thread) {
    if (b->men_total >= 5) {
        return false;
    }
    material_entry entry;
    material_probe(&entry, b, thread);
    if ((entry.draw_flags & 1) == 0) {
        return false;
    }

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
        int32_t flip = (c == 1 ? 240 : 0) ^ (square_file(pawn) >= 8 ? 15 : 0);
        return endgame_rule_kpk(mirrored(pawn, flip), mirrored(b->piece_list[c][0], flip),
                                mirrored(b->piece_list[c ^ 1][0], flip), b->side_to_move ^ c);
    }
    case ENDGAME_KBKB:
        // Two bishops on squares of one colour draw.
        return parity_of(b->piece_list[0][1]) == parity_of(b->piece_list[1][1]);
    case ENDGAME_KBPK:
    case ENDGAME_KKBP: {
        int32_t c = entry.endgame_kind == ENDGAME_KBPK ? 0 : 1;
        int32_t pawn = b->pawn_list[c][0];
        int32_t flip = (c == 1 ? 240 : 0) ^ (square_file(pawn) >= 8 ? 15 : 0);
        int32_t bishop = mirrored(b->piece_list[c][1], flip);
        int32_t defender = mirrored(b->piece_list[c ^ 1][0], flip);
        // The a-pawn draws when the defender holds the corner and the bishop cannot control a8,
        // whose parity is 1.
        return square_file(mirrored(pawn, flip)) == FILE_A &&
               attack_distance(defender, SQUARE_A8) <= 1 && parity_of(bishop) == 0;
    }
    default:
        return false;
    }
}
