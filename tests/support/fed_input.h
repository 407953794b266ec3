#pragma once
// Feeds the test process's own standard input from a pipe, as a controller feeds the engine, so
// that the command loop can be driven in-process.
#include <string>

struct fed_input {
    int saved = -1;     // the standard input the test had
    int write_end = -1; // what the test writes reaches the engine's reads
};

// Makes the standard streams unbuffered (as at start-up), puts the pipe in place of standard
// input and lets the engine's reader start afresh on it.
void fed_input_open(fed_input *input);
void fed_input_send(fed_input *input, const std::string &text);
// Closes the writing end (if still open), gives back the old standard input and lets the
// reader start afresh again.
void fed_input_close(fed_input *input);
