// POSIX half of the console services.
#include "platform/console.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

void platform_unbuffer_stdio() {
    // Standard input is read from its descriptor (platform/input.cpp), never through the stream.
    setvbuf(stdin, nullptr, _IONBF, 0);
    setvbuf(stdout, nullptr, _IONBF, 0);
}

// Only the newline ends a line: a carriage return before it stays part of the line.
void platform_end_line(char *, size_t) {}

int32_t platform_random_below(int32_t n) {
    if (n <= 0) {
        return 0;
    }
    // rand gives 31 bits here.
    return static_cast<int32_t>(floor(n * (1.0 / 2147483648.0) * rand()));
}

bool input_available() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(0, &readable);
    timeval no_wait = {0, 0};
    int ready = select(1, &readable, nullptr, nullptr, &no_wait);
    if (ready > 0) {
        return true;
    }
    if (ready == 0 || errno == EINTR) {
        return false;
    }
    platform_fatal("input_available(): select(): %s\n", strerror(errno));
}

size_t input_read_some(char *buffer, size_t size) {
    for (;;) {
        const ssize_t got = read(0, buffer, size);
        if (got >= 0) {
            return static_cast<size_t>(got);
        }
        // A signal before the first byte: read again.
        if (errno != EINTR) {
            platform_fatal("input_read_some(): read(): %s\n", strerror(errno));
        }
    }
}

// Recursive, so that a thread holding it around a block of lines can still write each line
// through output_line; statically initialised, so it exists before any line is written.
static pthread_mutex_t output_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

void output_lock_acquire() {
    pthread_mutex_lock(&output_mutex);
}

void output_lock_release() {
    pthread_mutex_unlock(&output_mutex);
}

void platform_advise_random_access(void *block, size_t size) {
#ifdef MADV_HUGEPAGE
    // Only whole large pages inside the block can be advised; a refusal changes nothing.
    constexpr uintptr_t LARGE_PAGE = uintptr_t{2} << 20;
    const uintptr_t begin =
        (reinterpret_cast<uintptr_t>(block) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(LARGE_PAGE - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)size;
#endif
}
