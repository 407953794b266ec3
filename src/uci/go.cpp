#include "uci/go.h"

#include "platform/console.h"
#include "platform/options.h"
#include "search/driver.h"
#include "search/report.h"
#include "uci/loop.h"
#include "uci/result.h"

#include <cstring>

namespace {

constexpr int32_t GO_MOVES_TO_GO_LIMIT = 30;
// The time allocation, in seconds. A fixed move time is the hard limit and five times it the
// soft one, so that only the hard limit ends such a search.
constexpr double GO_MOVETIME_SOFT_FACTOR = 5.0;
// Of the clock, this share less this safety margin may be spent in all (for the lag of pipes
// and controllers).
constexpr double GO_CLOCK_SHARE = 0.95;
constexpr double GO_CLOCK_MARGIN = 1.0;
// A pondering engine thinks on the opponent's time too, so it can afford a larger share.
constexpr double GO_PONDER_FACTOR = 1.25;
// The hard limit is at least this share of all the time left for the moves to go.
constexpr double GO_HARD_SHARE = 0.5;

// Controllers send any number they like: read with saturation, never past int32.
int32_t go_read_int(const char *text) {
    const int64_t value = platform_parse_int64(text);
    return value > INT32_MAX   ? INT32_MAX
           : value < INT32_MIN ? INT32_MIN
                               : static_cast<int32_t>(value);
}

double go_read_seconds(const char *text) {
    return static_cast<double>(platform_parse_int64(text)) * 0.001;
}

const char *go_next_token(char **cursor) {
    char *p = *cursor;
    while (*p == ' ') {
        p++;
    }
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char *token = p;
    while (*p != '\0' && *p != ' ') {
        p++;
    }
    if (*p == ' ') {
        *p++ = '\0';
    }
    *cursor = p;
    return token;
}

const char *go_argument(char **cursor) {
    const char *argument = go_next_token(cursor);
    if (argument == nullptr) {
        platform_fatal("parse_go(): missing argument\n");
    }
    return argument;
}

} // namespace

void parse_go(char *line, go_arguments *arguments) {
    *arguments = go_arguments{};
    arguments->clock[0] = arguments->clock[1] = -1.0;
    arguments->increment[0] = arguments->increment[1] = -1.0;
    arguments->movetime = -1.0;
    arguments->depth = arguments->mate = arguments->movestogo = -1;
    char *cursor = line;
    go_next_token(&cursor); // "go" itself
    for (const char *token = go_next_token(&cursor); token != nullptr;
         token = go_next_token(&cursor)) {
        if (strcmp(token, "binc") == 0) {
            arguments->increment[1] = go_read_seconds(go_argument(&cursor));
        } else if (strcmp(token, "btime") == 0) {
            arguments->clock[1] = go_read_seconds(go_argument(&cursor));
            arguments->clock_given[1] = true;
        } else if (strcmp(token, "depth") == 0) {
            arguments->depth = go_read_int(go_argument(&cursor));
        } else if (strcmp(token, "infinite") == 0) {
            arguments->infinite = true;
        } else if (strcmp(token, "mate") == 0) {
            arguments->mate = go_read_int(go_argument(&cursor));
        } else if (strcmp(token, "movestogo") == 0) {
            arguments->movestogo = go_read_int(go_argument(&cursor));
        } else if (strcmp(token, "movetime") == 0) {
            arguments->movetime = go_read_seconds(go_argument(&cursor));
        } else if (strcmp(token, "nodes") == 0) {
            go_argument(&cursor); // no node limit exists
        } else if (strcmp(token, "ponder") == 0) {
            arguments->ponder = true;
        } else if (strcmp(token, "searchmoves") == 0) {
            // The moves after it are skipped like any unknown token.
        } else if (strcmp(token, "winc") == 0) {
            arguments->increment[0] = go_read_seconds(go_argument(&cursor));
        } else if (strcmp(token, "wtime") == 0) {
            arguments->clock[0] = go_read_seconds(go_argument(&cursor));
            arguments->clock_given[0] = true;
        }
    }
}

search_limits go_compute_limits(const go_arguments *arguments, int32_t side_to_move,
                                const go_options *options) {
    search_limits limits{};
    if (options->search_depth > 0) {
        limits.has_depth_limit = true;
        limits.max_depth = options->search_depth;
    } else if (arguments->depth >= 0) {
        limits.has_depth_limit = true;
        limits.max_depth = arguments->depth;
    } else if (arguments->mate >= 0) {
        limits.has_depth_limit = true;
        const int64_t plies = 2 * static_cast<int64_t>(arguments->mate) - 1;
        limits.max_depth = plies > INT32_MAX ? INT32_MAX : static_cast<int32_t>(plies);
    }
    const int32_t side = side_to_move == 1 ? 1 : 0;
    const double increment = arguments->increment[side];
    const int32_t mtg = arguments->movestogo >= 1 && arguments->movestogo <= GO_MOVES_TO_GO_LIMIT
                            ? arguments->movestogo
                            : GO_MOVES_TO_GO_LIMIT;
    double movetime = arguments->movetime;
    if (options->search_time > 0) {
        movetime = options->search_time;
    }
    if (movetime >= 0.0) {
        limits.has_time_limit = true;
        limits.soft_seconds = GO_MOVETIME_SOFT_FACTOR * movetime;
        limits.hard_seconds = movetime;
    } else if (arguments->clock_given[side]) {
        // A clock already below zero has no time left at all: move at once.
        const double time = arguments->clock[side] > 0.0 ? arguments->clock[side] : 0.0;
        double time_max = time * GO_CLOCK_SHARE - GO_CLOCK_MARGIN;
        if (time_max < 0.0) {
            time_max = 0.0;
        }
        limits.has_time_limit = true;
        const double inc = increment >= 0.0 ? increment : 0.0;
        const double total = (mtg - 1) * inc + time_max;
        const double alloc = total / mtg * (options->ponder ? GO_PONDER_FACTOR : 1.0);
        limits.soft_seconds = alloc <= time_max ? alloc : time_max;
        const double share = total * GO_HARD_SHARE;
        double hard = limits.soft_seconds > share ? limits.soft_seconds : share;
        if (hard > time_max) {
            hard = time_max;
        }
        limits.hard_seconds = hard;
    }
    return limits;
}

go_options go_read_options() {
    go_options options;
    options.search_depth = option_int_clamped("Search Depth", 0, 20);
    options.search_time = option_int_clamped("Search Time", 0, 3600);
    options.ponder = option_flag("Ponder");
    return options;
}

void uci_go(char *line) {
    go_arguments arguments;
    parse_go(line, &arguments);
    search_reset();
    const go_options options = go_read_options();
    current_request.limits =
        go_compute_limits(&arguments, current_request.root_board.side_to_move, &options);
    const bool held = arguments.infinite || arguments.ponder;
    if (held) {
        current_request.ignore_limits.store(true, std::memory_order_release);
    }
    search_running = true;
    stop_awaited = held;
    result_withheld = false;
    search_run();
    for (int32_t t = 0; t < active_threads; t++) {
        search_refresh_stats(t);
    }
    search_running = false;
    result_withheld = stop_awaited;
    if (!result_withheld) {
        uci_report_result();
    }
}
