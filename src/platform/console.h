#pragma once
// The engine's contact with the console and the C library: standard streams, line input and
// output, memory, fatal errors, the random source and small text and number helpers.
#include <cstddef>
#include <cstdint>
#include <cstdio>

void platform_unbuffer_stdio();
void platform_seed_random();
// 0 <= result < n for n >= 1, and 0 for n <= 0.
int32_t platform_random_below(int32_t n);
// The decimal number at the start of the text (leading blanks and a sign allowed); saturates at
// the int64 limits instead of overflowing; 0 when the text holds no number.
int64_t platform_parse_int64(const char *text);
int32_t platform_nearest_int(double x);
void platform_free(void *block);
// Writes the message to standard error and ends the process with status 1.
[[noreturn]] void platform_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Flushes standard output and ends the process at once: no static destructors or exit handlers
// run, so it is safe while other threads still work.
[[noreturn]] void platform_exit_now(int status);
// Never returns null: failure is fatal.
void *my_malloc(size_t size);
// Null when the memory cannot be had, for a caller that can make do with less.
void *platform_try_malloc(size_t size);
// A hint that a large block, not yet touched, is read at random places: where the system
// offers it, the block is backed by large pages, which spares the address translation misses
// of a table lookup. Nothing happens where it does not; the contents are not changed.
void platform_advise_random_access(void *block, size_t size);

// True when a read of standard input would not wait: bytes wait on it, or its end has come.
// Never blocks. The line reader (platform/input.h) builds on it and on input_read_some.
bool input_available();
// Reads at most size bytes of standard input into the buffer, waiting until there is at least
// one; 0 at the end of input. A read error is fatal.
size_t input_read_some(char *buffer, size_t size);
// One line of the stream into the buffer, its first newline removed; false at end of file; a
// read error is fatal. A carriage return before the newline stays in the Linux build; the
// Windows builds drop it, as a text-mode read does there, so that a controller ending its lines
// with CR LF is understood. Standard input has its own reader (platform/input.h).
bool my_file_read_line(FILE *stream, char *buffer, int32_t size);
// The build's treatment of a line that ended with a newline, given without it (length bytes).
void platform_end_line(char *line, size_t length);
// Removes one carriage return at the end of the line of the given length.
void text_drop_final_carriage_return(char *line, size_t length);

// The largest line output_line writes, newline excluded; longer lines are cut.
constexpr int32_t OUTPUT_LINE_LIMIT = 4094;
// The output lock: one lock around every line written to standard output, taken by output_line
// for each line and held by the search around a block of report lines. It may be taken again by
// the thread that holds it. It exists from platform_unbuffer_stdio on.
void output_lock_acquire();
void output_lock_release();
// One formatted line plus a newline on standard output, in one write under the output lock.
void output_line(const char *format, ...) __attribute__((format(printf, 1, 2)));

bool text_is_empty(const char *text);
bool text_equal_nocase(const char *a, const char *b);
char *text_duplicate(const char *text);
void text_release(char **holder);
void text_assign(char **holder, const char *text);
