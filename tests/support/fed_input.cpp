/*
 * Swaps descriptor 0 for a pipe's reading end and later restores it from a saved duplicate; each
 * open needs its matching close.
 */
#include "support/fed_input.h"

#include "platform/console.h"
#include "platform/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

void fed_input_open(fed_input *input) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    platform_unbuffer_stdio();
    input->saved = dup(0);
    dup2(ends[0], 0);
    close(ends[0]);
    // Bytes the reader took from an earlier standard input are none of this one's.
    input_reset();
    input->write_end = ends[1];
}

void fed_input_send(fed_input *input, const std::string &text) {
    ASSERT_EQ(write(input->write_end, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The writing end may already be closed to give the reader end of input; -1 marks that and
// prevents a second close.
void fed_input_close(fed_input *input) {
    if (input->write_end >= 0) {
        close(input->write_end);
        input->write_end = -1;
    }
    dup2(input->saved, 0);
    close(input->saved);
    input_reset();
}
