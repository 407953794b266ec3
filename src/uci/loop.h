#pragma once
// The one command loop: reads UCI commands line by line and carries them out. It is also
// entered from inside a running search, on the same thread, to serve waiting input.
#include <cstdint>

// An input line holds at most UCI_LINE_SIZE - 1 characters; a longer one arrives as several.
constexpr int32_t UCI_LINE_SIZE = 65536;

// The protocol state; touched only by the main thread.
extern bool search_running;  // a "go " search runs inside the handler
extern bool result_withheld; // a finished search's result waits for "stop" or "ponderhit"
extern bool engine_ready;    // the deferred initialisation has run
extern bool stop_awaited;    // the running search carried "infinite" or "ponder"

// The start position, also used by "position" without "fen ".
extern const char uci_start_fen[];

// Never returns.
[[noreturn]] void uci_run();
// Reads one line and carries out at most one command.
void uci_handle_line();
// One line of standard input into the buffer; end of input ends the process with status 0.
void uci_read_line(char *buffer, int32_t size);
