#pragma once
// Passed pawns: what depends on the pieces (king distances, a free path, a runaway pawn).
#include <cstdint>

struct board;
struct pawn_entry;

// True when c's passed pawn on sq queens by force against a lone enemy king (pawns aside).
bool eval_passer_unstoppable(const board *b, int32_t colour, int32_t sq);

// Per colour opening and endgame values of its passed pawns, unweighted.
void eval_passed_pawns(const board *b, const pawn_entry *pawns, int32_t opening[2],
                       int32_t endgame[2]);
