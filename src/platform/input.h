#pragma once
// The engine's one reader of standard input: it assembles command lines from the bytes that
// arrive, so that a search can ask whether a whole line waits without ever waiting for the rest
// of one. Main thread only.
#include <cstdint>

// The longest line handed out whole; a longer one arrives as several lines.
constexpr int32_t INPUT_LINE_LIMIT = 65535;

// True when input_read_line would return without waiting: a whole line is held, or as many
// bytes as the longest line, or the end of input was met. Takes in what waits on standard input
// but never blocks; the bytes of an unfinished line are kept for the lines to come.
bool input_line_waiting();
// One line into the buffer (size at most INPUT_LINE_LIMIT + 1), its newline removed and the
// build's treatment of the line end applied (platform_end_line); waits for it when it has not
// come yet. A line longer than size - 1 characters arrives as several lines, and a last line
// without a newline as a line. False at the end of input; a read error is fatal.
bool input_read_line(char *buffer, int32_t size);
// Forgets every byte held and the end of input met, for a caller that has put another file in
// place of standard input (the in-process tests).
void input_reset();
