#include "platform/console.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

void platform_seed_random() {
    srand(static_cast<unsigned>(time(nullptr)));
}

int64_t platform_parse_int64(const char *text) {
    if (text == nullptr) {
        return 0;
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (isspace(*p)) {
        p++;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    // Accumulate towards the sign's limit so that INT64_MIN itself is reachable.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        int digit = *p - '0';
        if (negative) {
            if (value < (INT64_MIN + digit) / 10) {
                return INT64_MIN;
            }
            value = value * 10 - digit;
        } else {
            if (value > (INT64_MAX - digit) / 10) {
                return INT64_MAX;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

int32_t platform_nearest_int(double x) {
    return static_cast<int32_t>(floor(x + 0.5));
}

void platform_free(void *block) {
    free(block);
}

void platform_fatal(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    // Other threads may still run: leave without static destructors.
    fflush(stderr);
    platform_exit_now(1);
}

void platform_exit_now(int status) {
    fflush(stdout);
    _Exit(status);
}

void *my_malloc(size_t size) {
    void *block = malloc(size);
    if (block == nullptr) {
        platform_fatal("my_malloc(): malloc(): %s\n", strerror(errno));
    }
    return block;
}

void *platform_try_malloc(size_t size) {
    return malloc(size);
}

bool my_file_read_line(FILE *stream, char *buffer, int32_t size) {
    if (fgets(buffer, size, stream) != nullptr) {
        char *newline = strchr(buffer, '\n');
        if (newline != nullptr) {
            *newline = '\0';
            platform_end_line(buffer, static_cast<size_t>(newline - buffer));
        }
        return true;
    }
    if (feof(stream)) {
        return false;
    }
    platform_fatal("my_file_read_line(): fgets(): %s\n", strerror(errno));
}

void text_drop_final_carriage_return(char *line, size_t length) {
    if (length > 0 && line[length - 1] == '\r') {
        line[length - 1] = '\0';
    }
}

void output_line(const char *format, ...) {
    // Room for the longest line, its newline and the terminator: an option value echoed by
    // "uci" may be far longer than any line the engine means to write, and is cut.
    char buffer[OUTPUT_LINE_LIMIT + 2];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, OUTPUT_LINE_LIMIT + 1, format, args);
    va_end(args);
    if (length < 0) {
        length = 0;
    } else if (length > OUTPUT_LINE_LIMIT) {
        length = OUTPUT_LINE_LIMIT;
    }
    buffer[length] = '\n';
    // One call on the unbuffered stream, so that the line leaves whole and at once.
    output_lock_acquire();
    fwrite(buffer, 1, static_cast<size_t>(length) + 1, stdout);
    output_lock_release();
}

bool text_is_empty(const char *text) {
    return text == nullptr || text[0] == '\0';
}

bool text_equal_nocase(const char *a, const char *b) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    for (;; p++, q++) {
        if (tolower(*p) != tolower(*q)) {
            return false;
        }
        if (*p == '\0') {
            return true;
        }
    }
}

char *text_duplicate(const char *text) {
    size_t size = strlen(text) + 1;
    char *copy = static_cast<char *>(my_malloc(size));
    memcpy(copy, text, size);
    return copy;
}

void text_release(char **holder) {
    if (*holder != nullptr) {
        platform_free(*holder);
        *holder = nullptr;
    }
}

void text_assign(char **holder, const char *text) {
    // Copy first: the new text may be the held one.
    char *copy = text_duplicate(text);
    text_release(holder);
    *holder = copy;
}
