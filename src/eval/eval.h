#pragma once
// The static evaluation of a position for the side to move.
#include <cstdint>

struct board;

// No evaluation reaches the mate band: scores beyond this magnitude belong to mates.
constexpr int32_t EVAL_SCORE_BOUND = 29744;
// The second lazy exit's margin, fixed whatever the options say.
constexpr int32_t EVAL_LAZY_PIECE_MARGIN = 125;

// Centipawns for the side to move, within +-EVAL_SCORE_BOUND. alpha and beta are the caller's
// window: a score clearly outside it may come back early, before the costlier terms.
int32_t eval_position(const board *b, int32_t alpha, int32_t beta, int32_t thread);

// After an option change: re-reads the pawn and material settings, rebuilds the piece-square
// tables and re-reads the evaluation weights, in that order, and empties every thread's pawn
// and material table, whose entries hold scores of the old weights. Boards set up before keep
// their old piece-square sums until board_refresh_pst_sums.
void eval_apply_options();

struct material_entry;
struct pawn_entry;

// Each colour's draw scale (0 to 16) for the position: the material's scale, lowered by the
// draw hints, the draw rules of small endings and bishops on squares of opposite colours.
void eval_draw_scales(const board *b, const material_entry *material, const pawn_entry *pawns,
                      int32_t scale[2]);

// Adds the fixed trapped- and blocked-piece patterns to the sums, from White's point of view.
void eval_patterns(const board *b, int32_t *opening, int32_t *endgame);
