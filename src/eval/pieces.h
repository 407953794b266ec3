#pragma once
// Piece activity: mobility, knight outposts, rook files and the seventh rank, queen nearness.
#include <cstdint>

struct board;
struct pawn_entry;
struct material_entry;

// Per colour opening and endgame values of its knights, bishops, rooks and queens, unweighted.
void eval_pieces(const board *b, const pawn_entry *pawns, const material_entry *material,
                 int32_t opening[2], int32_t endgame[2]);
