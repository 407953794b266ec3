#pragma once
// Draw rules of small endings for the evaluation, and the known-draw test for the searches.
#include <cstdint>

struct board;

// Squares of colour c's men (king, pieces, pawns), then the other colour's, ended by 0 and
// normalised so that c plays up the board with its first pawn on files a to d.
// The list needs room for one more square than the board has men.
void endgame_square_list(int32_t *list, const board *b, int32_t colour);

// Each answers true for a draw. list is normalised for the pawn side; mover is 0 when the pawn
// side is to move, 1 otherwise.
bool endgame_rule_kpkq(const int32_t *list, int32_t mover);
bool endgame_rule_kpkr(const int32_t *list, int32_t mover);
bool endgame_rule_kpkb(const int32_t *list);
bool endgame_rule_kpkn(const int32_t *list);
bool endgame_rule_knpk(const int32_t *list);
bool endgame_rule_krpkr(const int32_t *list);
bool endgame_rule_kbpkb(const int32_t *list);
bool endgame_rule_kpk(int32_t pawn, int32_t attacker, int32_t defender, int32_t mover);

// The draw rule of the small ending (an endgame_kind with a pawn on one side) applied to the
// position: true when it sees a draw; false for every other ending.
bool endgame_draw_rule_holds(const board *b, int32_t ending);

// True when a position of at most four men is a dead draw.
bool endgame_known_draw(const board *b, int32_t thread);
