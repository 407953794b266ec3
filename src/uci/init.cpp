#include "uci/init.h"

#include "board/fen.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "platform/console.h"
#include "platform/options.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/ttable.h"
#include "uci/loop.h"
#include "uci/startup.h"

#include <cstring>

// The option's thread count within what this build can run; a count below 1 would leave no
// search thread at all, so it means one.
static int32_t uci_thread_count() {
    return option_int_clamped("Number of Threads", 1, thread_cap);
}

// What every "setoption" re-reads: the book, then the evaluation's weights, piece-square tables
// and caches (eval_apply_options also empties the pawn and material tables, which hold entries
// of the old weights); the book depends on none of them, so it may come first.
static void uci_reread_options() {
    book_reload();
    eval_apply_options();
    // The current position's sums follow the rebuilt piece-square tables, so that it evaluates
    // as the same position set up afresh would.
    board_refresh_pst_sums(&current_request.root_board);
}

void uci_late_init() {
    engine_ready = true;
    active_threads = uci_thread_count();
    book_reload();
    ttable_create(&shared_ttable);
    startup_evaluation_tables();
    board_refresh_pst_sums(&current_request.root_board);
    current_request.workers_quit.store(false, std::memory_order_release);
    thread_start_workers();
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
            ttable_destroy(&shared_ttable);
            ttable_create(&shared_ttable);
        }
        if (engine_ready && text_equal_nocase(name, "Number of Threads") &&
            option_int("Number of Threads") != active_threads) {
            thread_retire_workers();
            pawn_tables_destroy();
            material_tables_destroy();
            active_threads = uci_thread_count();
            pawn_tables_create();
            material_tables_create();
            search_reset();
            thread_start_workers();
        }
    }
    uci_reread_options();
}
