#pragma once
// The fixed tables that start-up builds, once and in this order, before any position exists.
// The program, the developer tools and the tests all start from it, so none can miss a table.

void startup_build_tables();
