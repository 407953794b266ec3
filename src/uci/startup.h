#pragma once
// The fixed tables that start-up builds, once and in this order, before any position exists.
// The program, the developer tools and the tests all start from it, so none can miss a table.

void startup_build_tables();

// The evaluation's part of the deferred set-up, once the options hold their values: the pawn
// and material settings read and their tables allocated for every active thread, the
// piece-square tables built, the evaluation weights and lookup tables set up.
void startup_evaluation_tables();
