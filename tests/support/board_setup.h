#pragma once
// Builds the engine's fixed board tables once, in start-up order, for tests that need them.
void test_board_tables_ready();
