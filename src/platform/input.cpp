#include "platform/input.h"

#include "platform/console.h"

#include <algorithm>
#include <cstring>

// Room for the longest line and as much again, so that a read after the held bytes have been
// moved to the front always has space for a whole block.
constexpr size_t INPUT_BUFFER_SIZE = 2 * (static_cast<size_t>(INPUT_LINE_LIMIT) + 1);

static char input_bytes[INPUT_BUFFER_SIZE];
static size_t input_start = 0;   // the first byte not yet handed out
static size_t input_end = 0;     // one past the last byte read
static bool input_ended = false; // a read met the end of input

static size_t input_held() {
    return input_end - input_start;
}

// The first newline among the next `within` held bytes, or null.
static const char *input_find_newline(size_t within) {
    const size_t scanned = std::min(within, input_held());
    return static_cast<const char *>(memchr(input_bytes + input_start, '\n', scanned));
}

// Reads what standard input gives behind the held bytes; blocks until it gives something.
static void input_fill() {
    if (input_start > 0) {
        memmove(input_bytes, input_bytes + input_start, input_held());
        input_end -= input_start;
        input_start = 0;
    }
    const size_t got = input_read_some(input_bytes + input_end, INPUT_BUFFER_SIZE - input_end);
    if (got == 0) {
        input_ended = true;
    }
    input_end += got;
}

bool input_line_waiting() {
    for (;;) {
        if (input_ended || input_held() >= static_cast<size_t>(INPUT_LINE_LIMIT) ||
            input_find_newline(input_held()) != nullptr) {
            return true;
        }
        // Only what already waits is read, so this never blocks.
        if (!input_available()) {
            return false;
        }
        input_fill();
    }
}

bool input_read_line(char *buffer, int32_t size) {
    const size_t longest = static_cast<size_t>(size) - 1;
    for (;;) {
        const char *newline = input_find_newline(longest);
        if (newline != nullptr || input_held() >= longest || (input_ended && input_held() > 0)) {
            const char *first = input_bytes + input_start;
            const size_t length = newline != nullptr ? static_cast<size_t>(newline - first)
                                                     : std::min(input_held(), longest);
            memcpy(buffer, first, length);
            buffer[length] = '\0';
            input_start += length;
            if (newline != nullptr) {
                input_start++;
                platform_end_line(buffer, length);
            }
            return true;
        }
        if (input_ended) {
            return false;
        }
        input_fill();
    }
}

void input_reset() {
    input_start = 0;
    input_end = 0;
    input_ended = false;
}
