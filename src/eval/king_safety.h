#pragma once
// King safety: pawn shelter, pawn storm and pieces hitting the king zone.
#include <cstdint>

struct board;
struct material_entry;

// Shelter and storm charge (0 or more) that a king of the colour would pay on the square.
int32_t eval_king_shelter(const board *b, int32_t square, int32_t colour);

// Fills ks[colour] with each colour's king-safety value (0 or negative), unweighted.
void eval_king_safety(const board *b, const material_entry *material, int32_t ks[2]);
