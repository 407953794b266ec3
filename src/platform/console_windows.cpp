// Windows half of the console services.
#include "platform/console.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// A critical section may be entered again by the thread that holds it.
static CRITICAL_SECTION output_section;

void output_lock_acquire() {
    EnterCriticalSection(&output_section);
}

void output_lock_release() {
    LeaveCriticalSection(&output_section);
}

void platform_unbuffer_stdio() {
    // First of all: every line written from here on goes through the output lock.
    InitializeCriticalSection(&output_section);
    // Binary input, so that a stray Ctrl-Z byte never ends the input as text mode would; the
    // carriage return that text mode drops before a newline goes in platform_end_line instead.
    _setmode(_fileno(stdin), _O_BINARY);
    // Standard input is read in blocks: unbuffered, every byte is a read of its own, and on a
    // Windows pipe (under Wine above all) a game's "position" line then costs tens of
    // milliseconds, enough to lose on time late in a game with a small increment. No waiting
    // byte hides in the buffer: the input test looks at the stream's buffer before the handle.
    setvbuf(stdin, nullptr, _IOFBF, 1 << 16);
    setvbuf(stdout, nullptr, _IONBF, 0);
}

// Windows controllers end their lines with CR LF: one carriage return before the newline goes,
// as a text-mode read would drop it.
void platform_end_line(char *line, size_t length) {
    text_drop_final_carriage_return(line, length);
}

int32_t platform_random_below(int32_t n) {
    if (n <= 0) {
        return 0;
    }
    // rand gives 15 bits here.
    return static_cast<int32_t>(floor(n * (1.0 / 32768.0) * rand()));
}

// Set on the first call and kept for the life of the process; only the main thread asks.
static bool input_probe_ready = false;
static HANDLE input_handle = nullptr;
static bool input_is_pipe = false;

bool input_available() {
    if (stdin->_cnt > 0) {
        return true;
    }
    if (!input_probe_ready) {
        input_probe_ready = true;
        input_handle = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        input_is_pipe = !GetConsoleMode(input_handle, &mode);
        if (!input_is_pipe) {
            // Window and mouse events would otherwise count as waiting input.
            SetConsoleMode(input_handle,
                           mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
            FlushConsoleInputBuffer(input_handle);
        }
    }
    if (input_is_pipe) {
        DWORD available = 0;
        if (!PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) {
            // The blocking read that follows meets the end or the error.
            return true;
        }
        return available > 0;
    }
    DWORD events = 0;
    GetNumberOfConsoleInputEvents(input_handle, &events);
    // A lone event, such as the key release after a line was read, is no waiting command.
    return events > 1;
}

// Large pages need a privilege that a controller's child process does not hold: no hint.
void platform_advise_random_access(void *, size_t) {}
