#include "uci/init.h"

#include "book/book.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "eval/weights.h"
#include "platform/console.h"
#include "platform/options.h"
#include "search/records.h"
#include "uci/loop.h"

#include <cstring>

// The option's thread count within what this build can run; a count below 1 would leave no
// search thread at all, so it means one.
static int32_t uci_thread_count() {
    int32_t wanted = option_int("Number of Threads");
    if (wanted < 1) {
        return 1;
    }
    return wanted < thread_cap ? wanted : thread_cap;
}

// What every "setoption" re-reads, in this order; the modules add their calls here as they come:
//   pawn_read_options();
//   material_read_options();
//   book_reload();
//   pst_build();
//   eval_read_options();
static void uci_reread_options() {
    pawn_read_options();
    material_read_options();
    book_reload();
    pst_build();
    eval_read_options();
}

void uci_late_init() {
    engine_ready = true;
    active_threads = uci_thread_count();
    book_reload();
    // Then, as the modules come, in this order:
    //   ttable_create(&shared_ttable);          sized from "Hash"
    pawn_setup();
    pawn_tables_create();
    material_setup();
    material_tables_create();
    pst_build();
    eval_setup_tables();
    //   output_lock set-up (Windows builds)
    current_request.workers_quit.store(false, std::memory_order_release);
    //   thread_start_workers();
}

void uci_set_option(char *line) {
    char *name = strstr(line, "name ");
    char *value = strstr(line, "value ");
    if (name != nullptr && value != nullptr && name < value) {
        // The name ends just before "value "; the value runs to the end, inner blanks and all.
        value[-1] = '\0';
        name += strlen("name ");
        if (name > value - 1) {
            // "name value ...": the two words overlap, so the name is empty.
            name = value - 1;
        }
        value += strlen("value ");
        option_store(name, value);
        if (engine_ready && text_equal_nocase(name, "Hash") && option_int("Hash") > 3) {
            // ttable_destroy(&shared_ttable); ttable_create(&shared_ttable);
        }
        if (engine_ready && text_equal_nocase(name, "Number of Threads") &&
            option_int("Number of Threads") != active_threads) {
            // thread_retire_workers();
            pawn_tables_destroy();
            material_tables_destroy();
            active_threads = uci_thread_count();
            pawn_tables_create();
            material_tables_create();
            search_reset();
            // thread_start_workers();
        }
    }
    uci_reread_options();
}
