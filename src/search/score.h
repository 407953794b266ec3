#pragma once
// The score convention of the whole search: centipawns for the side to move, mates as
// distance from the root, the bound kinds, and the form scores take in the transposition table.
#include <cstdint>

constexpr int32_t SCORE_LIMIT = 30000;          // outer bound of every window
constexpr int32_t SCORE_MATE_THRESHOLD = 29744; // beyond this magnitude a score is a mate
constexpr int32_t SCORE_UNSET = -32767;         // below every real score: "no score yet"
// Scores beyond this magnitude (and short of a mate) shift by 40 per ply in the table.
constexpr int32_t SCORE_ADVANTAGE_BAND = 3000;
constexpr int32_t SCORE_ADVANTAGE_PER_PLY = 40;

// Bound kinds: the lower-bound property is bit 2, the upper-bound property bit 1.
enum : int32_t {
    BOUND_NONE = 0, // a move only: the score means nothing
    BOUND_UPPER = 1,
    BOUND_LOWER = 2,
    BOUND_EXACT = 3,
};

constexpr bool score_shows_mate(int32_t v) {
    return v < -SCORE_MATE_THRESHOLD || v > SCORE_MATE_THRESHOLD;
}

// The stored form, relative to the storing node. A large advantage that would shift into the
// mate band saturates at its edge instead, so a stored non-mate never reads back as a mate.
constexpr int32_t score_to_table(int32_t v, int32_t height) {
    if (v > SCORE_MATE_THRESHOLD) {
        return v + height;
    }
    if (v < -SCORE_MATE_THRESHOLD) {
        return v - height;
    }
    if (v > SCORE_ADVANTAGE_BAND && v < SCORE_MATE_THRESHOLD) {
        const int32_t t = v + SCORE_ADVANTAGE_PER_PLY * height;
        return t < SCORE_MATE_THRESHOLD ? t : SCORE_MATE_THRESHOLD;
    }
    if (v < -SCORE_ADVANTAGE_BAND && v > -SCORE_MATE_THRESHOLD) {
        const int32_t t = v - SCORE_ADVANTAGE_PER_PLY * height;
        return t > -SCORE_MATE_THRESHOLD ? t : -SCORE_MATE_THRESHOLD;
    }
    return v;
}

// A stored score back at the probing node's height. The band edges (29744, 3000) are never
// shifted, so a value saturated at 29744 comes back as that edge.
constexpr int32_t score_from_table(int32_t v, int32_t height) {
    if (v > SCORE_MATE_THRESHOLD) {
        return v - height;
    }
    if (v < -SCORE_MATE_THRESHOLD) {
        return v + height;
    }
    if (v > SCORE_ADVANTAGE_BAND && v < SCORE_MATE_THRESHOLD) {
        return v - SCORE_ADVANTAGE_PER_PLY * height;
    }
    if (v < -SCORE_ADVANTAGE_BAND && v > -SCORE_MATE_THRESHOLD) {
        return v + SCORE_ADVANTAGE_PER_PLY * height;
    }
    return v;
}

// Moves to mate after "score mate": positive when the side to move mates, 0 for no mate.
constexpr int32_t score_mate_moves(int32_t v) {
    if (v > SCORE_MATE_THRESHOLD) {
        return (SCORE_LIMIT + 1 - v) / 2;
    }
    if (v < -SCORE_MATE_THRESHOLD) {
        return -((SCORE_LIMIT + v) / 2);
    }
    return 0;
}

constexpr bool score_in_range(int32_t v) {
    return v >= -SCORE_LIMIT && v <= SCORE_LIMIT;
}
constexpr bool score_window_valid(int32_t low, int32_t high) {
    return score_in_range(low) && score_in_range(high) && low < high;
}
