#pragma once
// Drives an engine program through real pipes, the way a chess GUI does: write command lines,
// read reply lines with a time-out, close standard input, wait for the exit status. POSIX only.
#include <string>
#include <sys/types.h>
#include <vector>

struct uci_session {
    pid_t pid = -1;
    int to_engine = -1;     // the engine's standard input
    int from_engine = -1;   // the engine's standard output
    int engine_errors = -1; // the engine's standard error
    std::string pending;    // output read but not yet split into lines
    std::string errors;     // standard error read so far
    bool exited = false;
    int exit_code = -1;    // the status it exited with; -1 when a signal ended it
    int signal_number = 0; // the signal that ended it, 0 when it exited

    uci_session() = default;
    uci_session(const uci_session &) = delete;
    uci_session &operator=(const uci_session &) = delete;
    // Kills an engine still running and closes the pipes, so that no failed test leaves one.
    ~uci_session();
};

// The default time-out of every wait, in milliseconds.
constexpr int UCI_SESSION_TIMEOUT_MS = 10000;

// Starts the program with pipes on all three standard streams; argv[0] is the program path.
bool uci_session_start(uci_session *session, const std::vector<std::string> &argv);
// Starts the engine built with the tests (QUON_ENGINE_PATH).
bool uci_session_start_engine(uci_session *session);

// Writes the line and a newline; false when the engine no longer reads.
bool uci_session_send(uci_session *session, const std::string &line);
// Writes the bytes as they are (no newline added).
bool uci_session_send_raw(uci_session *session, const std::string &bytes);
// Closes the engine's standard input: it then sees end of input.
void uci_session_close_input(uci_session *session);

// The next output line without its newline; false on time-out or when output ended first.
bool uci_session_read_line(uci_session *session, std::string *line,
                           int timeout_ms = UCI_SESSION_TIMEOUT_MS);
// Reads the next line and tells whether it equals the expected text.
bool uci_session_expect_line(uci_session *session, const std::string &expected,
                             int timeout_ms = UCI_SESSION_TIMEOUT_MS);
// Reads lines up to and including the first that equals the given one; the lines before it go
// into lines (when not null). False on time-out or end of output.
bool uci_session_read_until(uci_session *session, const std::string &last,
                            std::vector<std::string> *lines,
                            int timeout_ms = UCI_SESSION_TIMEOUT_MS);
// Reads lines up to and including the first that begins with the prefix; it goes into line.
bool uci_session_read_until_prefix(uci_session *session, const std::string &prefix,
                                   std::string *line, int timeout_ms = UCI_SESSION_TIMEOUT_MS);
// Reads the eight banner lines (the seventh is empty) into lines.
bool uci_session_read_banner(uci_session *session, std::vector<std::string> *lines,
                             int timeout_ms = UCI_SESSION_TIMEOUT_MS);

// Waits for the engine to end, leaving its standard input as it is (open unless closed);
// false on time-out. The status is in exit_code / signal_number.
bool uci_session_wait_exit(uci_session *session, int timeout_ms = UCI_SESSION_TIMEOUT_MS);
// Everything the engine wrote to standard error so far (complete once it has exited).
const std::string &uci_session_errors(uci_session *session);
// Kills the engine if it runs, reaps it and closes the pipes.
void uci_session_end(uci_session *session);
