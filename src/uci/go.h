#pragma once
// The "go" command: its arguments, the limits they give, the search and its result.
#include "search/records.h"

#include <cstdint>

// The arguments of one "go", as given. Clock values are in seconds; a clock not given is
// marked apart from its value, so that a negative clock can mean "no time left".
struct go_arguments {
    bool clock_given[2]; // wtime, btime
    double clock[2];
    double increment[2]; // winc, binc; -1 when not given
    double movetime;     // -1 when not given
    int32_t depth;       // -1 when not given
    int32_t mate;
    int32_t movestogo;
    bool infinite;
    bool ponder;
};

// The options that take part in the limits.
struct go_options {
    int32_t search_depth; // "Search Depth"
    int32_t search_time;  // "Search Time", seconds
    bool ponder;          // "Ponder"
};

// Reads the tokens after "go"; a keyword without its argument is fatal. The line is cut in
// place.
void parse_go(char *line, go_arguments *arguments);
// The depth and time limits for the side to move.
search_limits go_compute_limits(const go_arguments *arguments, int32_t side_to_move,
                                const go_options *options);
go_options go_read_options();

// Carries out a line that begins "go "; the command loop calls it only while idle.
void uci_go(char *line);
