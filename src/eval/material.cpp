/*
 * Turns the number of men of each kind into what the evaluation needs to know about the material:
 * the ending's code, draw and side flags, a draw scale for each colour, the phase and two scores.
 * A probe looks in the thread's own table and computes the entry only on a miss, from the counts
 * and the current weights alone. Setup has to come before the tables are created, and creation
 * before the first probe. After a change of the weights the tables must be emptied, because stored
 * scores already contain them.
 */
#include "eval/material.h"

#include "board/board.h"
#include "board/geometry.h"
#include "eval/weights.h"
#include "platform/console.h"
#include "platform/options.h"

#include <cstring>

material_table material_tables[thread_cap];

// In 256ths, so 256 leaves the scores as they are.
int32_t material_weight = 256;
int32_t exchange_bonus = 20;
int32_t king_pawn_endgame_bonus = 30;
int32_t rook_pawn_endgame_penalty = 10;

namespace {

// Kings are not counted: men == 0 means a bare king.
struct side_counts {
    int32_t pawns, knights, bishops, rooks, queens;
    int32_t minors, pieces, men;
    int32_t units; // minors + 2 x rooks + 4 x queens
    int32_t heavy; // rooks + 2 x queens
    int32_t piece_material;
};

// Each kind's White and Black counters are neighbours, so adding c (0 White, 1 Black) picks the
// side.
side_counts counts_of(const int32_t *kind_count, int32_t c) {
    side_counts s;
    s.pawns = kind_count[KIND_WHITE_PAWN + c];
    s.knights = kind_count[KIND_WHITE_KNIGHT + c];
    s.bishops = kind_count[KIND_WHITE_BISHOP + c];
    s.rooks = kind_count[KIND_WHITE_ROOK + c];
    s.queens = kind_count[KIND_WHITE_QUEEN + c];
    s.minors = s.knights + s.bishops;
    s.pieces = s.minors + s.rooks + s.queens;
    s.men = s.pieces + s.pawns;
    s.units = s.minors + 2 * s.rooks + 4 * s.queens;
    s.heavy = s.rooks + 2 * s.queens;
    s.piece_material = 325 * s.minors + 490 * s.rooks + 975 * s.queens;
    return s;
}

// The one man of a side that has exactly one, as a letter-free code: 0 pawn .. 4 queen.
int32_t lone_man(const side_counts &s) {
    // Needs a side with exactly one man. The queen is what remains after the other tests, so a
    // bare king would be reported as a queen too.
    if (s.pawns) {
        return 0;
    }
    if (s.knights) {
        return 1;
    }
    if (s.bishops) {
        return 2;
    }
    if (s.rooks) {
        return 3;
    }
    return 4;
}

uint8_t endgame_kind_of(const side_counts &w, const side_counts &b) {
    if (w.men == 0 && b.men == 0) {
        return ENDGAME_KK;
    }
    if (b.men == 0 && w.men == 1) {
        // A lone rook or queen gets 0, like any material without a code of its own.
        constexpr uint8_t codes[5] = {ENDGAME_KPK, ENDGAME_KNK, ENDGAME_KBK, 0, 0};
        return codes[lone_man(w)];
    }
    if (w.men == 0 && b.men == 1) {
        constexpr uint8_t codes[5] = {ENDGAME_KKP, ENDGAME_KKN, ENDGAME_KKB, 0, 0};
        return codes[lone_man(b)];
    }
    if (w.men == 1 && b.men == 1) {
        // By White's man, then Black's: pawn, knight, bishop, rook, queen.
        constexpr uint8_t pairs[5][5] = {
            {0, ENDGAME_KPKN, ENDGAME_KPKB, ENDGAME_KPKR, ENDGAME_KPKQ},
            {ENDGAME_KNKP, ENDGAME_KNKN, 0, 0, 0},
            {ENDGAME_KBKP, 0, ENDGAME_KBKB, 0, 0},
            {ENDGAME_KRKP, 0, 0, ENDGAME_KRKR, 0},
            {ENDGAME_KQKP, 0, 0, 0, ENDGAME_KQKQ},
        };
        return pairs[lone_man(w)][lone_man(b)];
    }
    // With two men and one pawn, the other man is a piece; a rook or queen there gets no code.
    if (b.men == 0 && w.men == 2 && w.pawns == 1) {
        if (w.knights == 1) {
            return ENDGAME_KNPK;
        }
        if (w.bishops == 1) {
            return ENDGAME_KBPK;
        }
        return 0;
    }
    if (w.men == 0 && b.men == 2 && b.pawns == 1) {
        if (b.knights == 1) {
            return ENDGAME_KKNP;
        }
        if (b.bishops == 1) {
            return ENDGAME_KKBP;
        }
        return 0;
    }
    if (w.men == 2 && b.men == 1 && w.pawns == 1) {
        if (w.bishops == 1 && b.bishops == 1) {
            return ENDGAME_KBPKB;
        }
        if (w.rooks == 1 && b.rooks == 1) {
            return ENDGAME_KRPKR;
        }
        return 0;
    }
    if (w.men == 1 && b.men == 2 && b.pawns == 1) {
        if (b.bishops == 1 && w.bishops == 1) {
            return ENDGAME_KBKBP;
        }
        if (b.rooks == 1 && w.rooks == 1) {
            return ENDGAME_KRKRP;
        }
        return 0;
    }
    return 0;
}

// The flags belong to c, with o as its opponent. Bits 1, 2 and 4 switch on the draw hints for c's
// pawns, while bit 8 switches on the safety terms for c's king. Bits 1 and 4 exclude each other,
// since one needs no knight and the other exactly one.
uint8_t side_flags_of(const side_counts &c, const side_counts &o) {
    uint8_t flags = 0;
    if (c.pawns >= 1 && c.knights == 0 && c.rooks == 0 && c.queens == 0) {
        flags |= 1;
        if (c.bishops <= 1 && o.pieces >= 1) {
            flags |= 2;
        }
    }
    if (c.men == 2 && c.knights == 1 && c.pawns == 1 && o.pieces >= 1) {
        flags |= 4;
    }
    // A queen without a second piece beside it is not counted as a danger to the king.
    if (o.queens >= 1 && o.pieces >= 2) {
        flags |= 8;
    }
    return flags;
}

bool only_two_knights(const side_counts &s) {
    return s.knights == 2 && s.pieces == 2;
}

// The result says in 16ths how much of an advantage c may keep. Units weigh a minor as 1, a rook
// as 2 and a queen as 4.
uint8_t scale_of(const side_counts &c, const side_counts &o) {
    if (c.pawns >= 2) {
        return 16;
    }
    if (c.pawns == 1) {
        // x is what the opponent has left after giving its cheapest minor, or else a rook, for the
        // last pawn. Rook and pawn against bishop and knight: x = 2 - 1 = 1, and the lead of 2 - 1
        // = 1 is below 2, so the scale is 8.
        int32_t x;
        if (o.minors > 0) {
            x = o.units - 1;
        } else if (o.rooks > 0) {
            x = o.units - 2;
        } else {
            return 16;
        }
        // Once the last pawn is gone, a single minor or two knights cannot force mate.
        if (c.units == 1 || only_two_knights(c)) {
            return 4;
        }
        return c.heavy < 3 && c.units - x < 2 ? 8 : 16;
    }
    if (c.units == 1) {
        return 0;
    }
    // Two knights cannot force mate on a bare king, but an enemy pawn can spare the defender from
    // stalemate and so leave some chances.
    if (only_two_knights(c)) {
        return o.pieces == 0 && o.pawns > 0 ? 1 : 0;
    }
    // Must stand before the general rule, which would see a lead of only 2 - 1 = 1 and give 2.
    if (c.bishops == 2 && c.pieces == 2 && o.knights == 1 && o.pieces == 1) {
        return 8;
    }
    // Without pawns a lead of two units is needed: rook against bishop gives 2, rook against a
    // bare king 16. A queen with a rook, or anything heavier, skips the test.
    return c.heavy < 3 && c.units - o.units < 2 ? 2 : 16;
}

} // namespace

void material_read_options() {
    material_weight = eval_percent_option("Material");
    exchange_bonus = option_int_clamped("Quon Exchange Bonus", 0, 100);
    king_pawn_endgame_bonus = option_int_clamped("Quon King Pawn Endgame Bonus", 0, 100);
    rook_pawn_endgame_penalty = option_int_clamped("Quon Rook Pawn Endgame Penalty", 0, 100);
}

// Rows are marked as empty without freeing anything, so no table may be alive at this point.
void material_setup() {
    material_read_options();
    eval_hash_forget_rows(material_tables, active_threads);
}

void material_tables_create() {
    eval_hash_create_rows(material_tables, active_threads, MATERIAL_TABLE_ENTRIES);
}

// The thread count must still be the one used at creation, as rows beyond it are not freed.
void material_tables_destroy() {
    eval_hash_destroy_rows(material_tables, active_threads);
}

void material_table_reset(int32_t thread) {
    eval_hash_reset(&material_tables[thread]);
}

void material_compute(material_entry *entry, const int32_t *kind_count) {
    side_counts w = counts_of(kind_count, 0);
    side_counts b = counts_of(kind_count, 1);
    // The draw flags are only ever added to, so they have to start from 0.
    std::memset(entry, 0, sizeof *entry);

    entry->endgame_kind = endgame_kind_of(w, b);

    const uint8_t ending = entry->endgame_kind;
    // With a pawn, rook or queen on the board, only a lone pawn or bishop and pawn against a bare
    // king sets bit 1. Otherwise it takes bishop against bishop or at most one minor in all.
    if (w.pawns + b.pawns + w.rooks + b.rooks + w.queens + b.queens > 0) {
        if (ending == ENDGAME_KPK || ending == ENDGAME_KKP || ending == ENDGAME_KBPK ||
            ending == ENDGAME_KKBP) {
            entry->draw_flags |= 1;
        }
    } else if (ending == ENDGAME_KBKB || w.minors + b.minors < 2) {
        entry->draw_flags |= 1;
    }
    int32_t pawn_gap = w.pawns - b.pawns;
    // The counts cannot tell which colour of squares the bishops stand on; eval_draw_scales checks
    // that on the board.
    if (w.knights + b.knights + w.rooks + b.rooks + w.queens + b.queens == 0 && w.bishops == 1 &&
        b.bishops == 1 && pawn_gap >= -2 && pawn_gap <= 2) {
        entry->draw_flags |= 2;
    }

    entry->side_flags[0] = side_flags_of(w, b);
    entry->side_flags[1] = side_flags_of(b, w);

    entry->scale[0] = scale_of(w, b);
    entry->scale[1] = scale_of(b, w);
    // The general rule would give 2 here; two zeros let the evaluation return a draw at once.
    if (ending == ENDGAME_KRKR || ending == ENDGAME_KQKQ) {
        entry->scale[0] = entry->scale[1] = 0;
    }

    // The full set of pieces adds up to 24: 8 for minors, 8 for rooks and 8 for queens. Promotions
    // can push the sum past that, hence the floor at 0.
    int32_t phase_left =
        24 - (w.minors + b.minors) - 2 * (w.rooks + b.rooks) - 4 * (w.queens + b.queens);
    if (phase_left < 0) {
        phase_left = 0;
    }
    // Adding 12, half the divisor, rounds to the nearest: 1 left gives 268 / 24 = 11, and 24 left
    // gives 256.
    entry->game_phase = static_cast<int16_t>((phase_left * 256 + 12) / 24);

    int32_t opening = 83 * (w.pawns - b.pawns) + 325 * (w.knights - b.knights) +
                      325 * (w.bishops - b.bishops) + 490 * (w.rooks - b.rooks) +
                      975 * (w.queens - b.queens);
    int32_t endgame = 100 * (w.pawns - b.pawns) + 305 * (w.knights - b.knights) +
                      320 * (w.bishops - b.bishops) + 510 * (w.rooks - b.rooks) +
                      1000 * (w.queens - b.queens);

    // The side that gave pawns for pieces keeps a bonus for the exchange.
    if (w.pawns < b.pawns && w.piece_material > b.piece_material) {
        // Bishop and knight against rook and pawn: 650 beats 490 with a pawn less, so White gets
        // the bonus.
        opening += exchange_bonus;
        endgame += exchange_bonus;
    } else if (b.pawns < w.pawns && b.piece_material > w.piece_material) {
        opening -= exchange_bonus;
        endgame -= exchange_bonus;
    }

    if (w.bishops >= 2) {
        opening += 45;
        endgame += 65;
    }
    if (b.bishops >= 2) {
        opening -= 45;
        endgame -= 65;
    }

    // Only pawns are left. The bonus doubles at a gap of two and then stops growing: at 30, a gap
    // of 3 still adds 60.
    if (w.pieces == 0 && b.pieces == 0) {
        if (pawn_gap == 1) {
            endgame += king_pawn_endgame_bonus;
        } else if (pawn_gap >= 2) {
            endgame += 2 * king_pawn_endgame_bonus;
        } else if (pawn_gap == -1) {
            endgame -= king_pawn_endgame_bonus;
        } else if (pawn_gap <= -2) {
            endgame -= 2 * king_pawn_endgame_bonus;
        }
    }

    // With one rook each and no other piece, the side with more pawns gives back a little,
    // whatever the size of its lead.
    if (w.pieces == 1 && w.rooks == 1 && b.pieces == 1 && b.rooks == 1) {
        if (pawn_gap > 0) {
            endgame -= rook_pawn_endgame_penalty;
        } else if (pawn_gap < 0) {
            endgame += rook_pawn_endgame_penalty;
        }
    }

    // Applied last, so the bonuses above are weighted along with the men.
    entry->score_opening = opening * material_weight / 256;
    entry->score_endgame = endgame * material_weight / 256;
}

// Positions with equal counts share one entry, wherever their men stand. The caller gets a copy,
// which later probes cannot change.
void material_probe(material_entry *entry, const board *b, int32_t thread) {
    eval_hash_probe(&material_tables[thread], b->kind_count_key, entry,
                    [b](material_entry *e) { material_compute(e, b->kind_count); });
}
