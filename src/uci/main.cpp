// Program entry: prepares the process and the fixed tables, then runs the command loop.
#include "book/book.h"
#include "platform/console.h"
#include "platform/options.h"
#include "search/ttable.h"
#include "uci/loop.h"
#include "uci/startup.h"

#include <cstdio>

static void main_write_banner() {
    // Straight to standard output, before any command is read.
    fputs("Quonrise 1.0 by Varnel\n"
          "                 based on Plimb 2.1 by its author\n"
          "                          the family's first engine, 1.0, by its authors\n"
          "                          the family's second engine, 2.0, by its authors\n"
          "                          the family's third engine, 3.0, by its authors\n"
          "                          the family's fourth engine, 4.0, by its authors\n"
          "\n"
          "Thanks to everyone who tested, advised and helped.\n",
          stdout);
}

int main() {
    platform_unbuffer_stdio();
    platform_seed_random();
    main_write_banner();
    option_load_defaults();
    startup_build_tables();
    ttable_init(&shared_ttable);
    book_reset();
    uci_run();
}
