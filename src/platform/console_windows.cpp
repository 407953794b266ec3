// Windows half of the console services.
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    // Standard input is read from its handle in blocks (platform/input.cpp), never through the
    // stream: byte by byte, a game's "position" line on a Windows pipe (under Wine above all)
    // costs tens of milliseconds, enough to lose on time late in a game with a small increment.
    setvbuf(stdin, nullptr, _IONBF, 0);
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
// The last console read stopped inside an entered line: its rest waits in the console.
static bool console_rest_waiting = false;
// The console's waiting events are looked at here; a fixed array, since the search asks.
constexpr DWORD CONSOLE_EVENTS_SEEN = 256;
static INPUT_RECORD console_events[CONSOLE_EVENTS_SEEN];
// A console read's buffer comes from a small heap that the console shares with the process;
// a typed line is short, and a longer one comes in several reads.
constexpr DWORD CONSOLE_READ_LIMIT = 4096;

static void input_probe_set_up() {
    if (input_probe_ready) {
        return;
    }
    input_probe_ready = true;
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    input_is_pipe = !GetConsoleMode(input_handle, &mode);
    if (!input_is_pipe) {
        // Window and mouse events are no input of the engine's.
        SetConsoleMode(input_handle,
                       mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        FlushConsoleInputBuffer(input_handle);
    }
}

// A console in line mode gives nothing before Enter: a read waits unless an Enter key press is
// among the waiting events. A failed look, or so many events that the array is full (a line too
// long to see its end), counts as waiting: the read may then wait for the Enter to come.
static bool console_enter_waiting() {
    DWORD count = 0;
    if (!PeekConsoleInputA(input_handle, console_events, CONSOLE_EVENTS_SEEN, &count) ||
        count == CONSOLE_EVENTS_SEEN) {
        return true;
    }
    for (DWORD i = 0; i < count; i++) {
        const INPUT_RECORD &event = console_events[i];
        if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
            (event.Event.KeyEvent.wVirtualKeyCode == VK_RETURN ||
             event.Event.KeyEvent.uChar.AsciiChar == '\r')) {
            return true;
        }
    }
    return false;
}

bool input_available() {
    input_probe_set_up();
    if (input_is_pipe) {
        DWORD available = 0;
        if (!PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) {
            // The read that follows meets the end or the error.
            return true;
        }
        return available > 0;
    }
    return console_rest_waiting || console_enter_waiting();
}

size_t input_read_some(char *buffer, size_t size) {
    input_probe_set_up();
    // The bytes as they came: a Ctrl-Z byte from a pipe is data, not the end of input.
    const DWORD wanted =
        static_cast<DWORD>(input_is_pipe ? size : std::min<size_t>(size, CONSOLE_READ_LIMIT));
    DWORD got = 0;
    if (!ReadFile(input_handle, buffer, wanted, &got, nullptr)) {
        const DWORD error = GetLastError();
        // The writer closed its end of the pipe: the end of input.
        if (error == ERROR_BROKEN_PIPE) {
            return 0;
        }
        platform_fatal("input_read_some(): ReadFile(): error %lu\n",
                       static_cast<unsigned long>(error));
    }
    if (!input_is_pipe) {
        console_rest_waiting = got > 0 && buffer[got - 1] != '\n';
    }
    return got;
}

// Large pages need a privilege that a controller's child process does not hold: no hint.
void platform_advise_random_access(void *, size_t) {}
