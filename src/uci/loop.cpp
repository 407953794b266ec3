/*
 * Turns each input line into at most one handler call: uci_handle_line reads a line, walks a fixed
 * table and gives the line to the first entry that matches. While a search runs or its result is
 * withheld, commands that would change the position, the options or the hash table are dropped,
 * not queued. uci_run resets the state and installs uci_poll_input before it loops, so a handler
 * may also run nested inside a search that an outer handler started.
 */
#include "uci/loop.h"

#include "board/fen.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/options.h"
#include "search/records.h"
#include "search/report.h"
#include "search/threads.h"
#include "search/ttable.h"
#include "uci/go.h"
#include "uci/init.h"
#include "uci/position.h"
#include "uci/result.h"

#include <cstring>

bool search_running = false;
bool result_withheld = false;
bool engine_ready = false;
bool stop_awaited = false;

const char uci_start_fen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The size counts the terminating zero: 65536 bytes hold 65535 characters, so the reader's limit
// must be at least 65535.
static_assert(UCI_LINE_SIZE <= INPUT_LINE_LIMIT + 1, "the reader hands out no longer line");

void uci_read_line(char *buffer, int32_t size) {
    if (!input_read_line(buffer, size)) {
        // End of input: at once, also inside a search, without waiting for any thread.
        platform_exit_now(0);
    }
}

static bool uci_search_or_result_pending() {
    return search_running || result_withheld;
}

static void uci_on_debug(char *) {}

static void uci_on_go(char *line) {
    if (uci_search_or_result_pending()) {
        return;
    }
    if (!engine_ready) {
        uci_late_init();
    }
    uci_go(line);
}

static void uci_on_isready(char *) {
    if (!uci_search_or_result_pending() && !engine_ready) {
        uci_late_init();
    }
    output_line("readyok");
}

static void uci_on_ponderhit(char *) {
    if (search_running) {
        // The running search applies its limits from now on.
        stop_awaited = false;
        current_request.ignore_limits.store(false, std::memory_order_release);
    } else if (result_withheld) {
        // The search has already ended, so there are no limits left to apply and its result is
        // written here.
        uci_report_result();
        result_withheld = false;
    }
}

static void uci_on_position(char *line) {
    if (uci_search_or_result_pending()) {
        return;
    }
    // The evaluation tables must stand before the new position is set up; uci_late_init refreshes
    // only the sums of the board present at that moment.
    if (!engine_ready) {
        uci_late_init();
    }
    uci_set_position(line);
}

static void uci_on_quit(char *) {
    // The flag is stored before the wake-up so that a woken worker can see it; the exit then waits
    // for none of them.
    current_request.workers_quit.store(true, std::memory_order_release);
    thread_wake_workers();
    platform_exit_now(0);
}

static void uci_on_setoption(char *line) {
    // A change of "Hash" or "Number of Threads" replaces the hash table or retires the workers,
    // which a running search still needs.
    if (uci_search_or_result_pending()) {
        return;
    }
    uci_set_option(line);
}

static void uci_on_stop(char *) {
    if (search_running) {
        // Index 0 is included: uci_poll_input looks at that flag and stops reading, which hands
        // control back to the search.
        for (int32_t t = 0; t < active_threads; t++) {
            thread_controls[t].stop_requested.store(true, std::memory_order_release);
        }
        stop_awaited = false;
    } else if (result_withheld) {
        uci_report_result();
        result_withheld = false;
    }
}

static void uci_on_uci(char *) {
    output_line("id name Quonrise 1.0 ");
    output_line("id author Varnel & Cie");
    option_send_list();
    output_line("uciok");
}

static void uci_on_ucinewgame(char *) {
    // Before uci_late_init has run, no table has been created that could be cleared.
    if (uci_search_or_result_pending() || !engine_ready) {
        return;
    }
    ttable_clear(&shared_ttable);
}

// An exact match keeps "uci" from taking "ucinewgame"; a prefix word ends in its blank, so a bare
// "go" matches nothing and is ignored.
enum uci_match : int32_t { UCI_MATCH_PREFIX, UCI_MATCH_EXACT };

struct uci_command {
    const char *word; // a prefix word includes its blank
    uci_match match;
    void (*handle)(char *line);
};

// Matched in this order; the first match is carried out.
constexpr uci_command uci_commands[] = {
    {"debug ", UCI_MATCH_PREFIX, uci_on_debug},
    {"go ", UCI_MATCH_PREFIX, uci_on_go},
    {"isready", UCI_MATCH_EXACT, uci_on_isready},
    {"ponderhit", UCI_MATCH_EXACT, uci_on_ponderhit},
    {"position ", UCI_MATCH_PREFIX, uci_on_position},
    {"quit", UCI_MATCH_EXACT, uci_on_quit},
    {"setoption ", UCI_MATCH_PREFIX, uci_on_setoption},
    {"stop", UCI_MATCH_EXACT, uci_on_stop},
    {"uci", UCI_MATCH_EXACT, uci_on_uci},
    {"ucinewgame", UCI_MATCH_EXACT, uci_on_ucinewgame},
};

static bool uci_command_matches(const uci_command *command, const char *line) {
    if (command->match == UCI_MATCH_EXACT) {
        return strcmp(line, command->word) == 0;
    }
    return strncmp(line, command->word, strlen(command->word)) == 0;
}

void uci_handle_line() {
    // A local of each call: a nested call from inside a search gets its own.
    char line[UCI_LINE_SIZE];
    uci_read_line(line, UCI_LINE_SIZE);
    for (const uci_command &command : uci_commands) {
        if (uci_command_matches(&command, line)) {
            command.handle(line);
            return;
        }
    }
}

void uci_run() {
    engine_ready = false;
    search_running = false;
    stop_awaited = false;
    result_withheld = false;
    search_reset();
    board_from_fen(&current_request.root_board, uci_start_fen);
    // The search serves waiting input through this hook only.
    search_install_input_hook(uci_poll_input);
    for (;;) {
        uci_handle_line();
    }
}
