/*
 * Runs a child process with a pipe on each standard stream and talks to it in whole lines under a
 * time limit. Bytes it prints gather in pending until a newline completes a line, while its error
 * bytes gather in errors during the same waits. A session must be started before it is written to
 * or read from; the calls that look for particular lines are loops around uci_session_read_line. A
 * descriptor of -1 means that stream is closed, and every reader and writer here goes by that
 * mark.
 */
#include "support/uci_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using session_clock = std::chrono::steady_clock;

// Never below 0, because poll() takes a negative time-out as a wait without end.
int milliseconds_left(session_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - session_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void close_fd(int *fd) {
    if (*fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

// Appends what the descriptor has now; false at end of stream.
bool drain_into(int *fd, std::string *out) {
    char chunk[65536];
    // One read per call: the pipes are in blocking mode, so after poll() has reported data a first
    // read returns at once, but a second could hang.
    ssize_t got = read(*fd, chunk, sizeof chunk);
    if (got > 0) {
        out->append(chunk, static_cast<size_t>(got));
        return true;
    }
    // Nothing arrived but the stream is still open, so the caller should poll again.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    close_fd(fd);
    return false;
}

// Polls with a time-out of 0 before each read, so it takes what is already in the pipe and returns
// without waiting for more.
void drain_errors(uci_session *session) {
    while (session->engine_errors >= 0) {
        pollfd watch = {session->engine_errors, POLLIN, 0};
        if (poll(&watch, 1, 0) <= 0) {
            return;
        }
        if (!drain_into(&session->engine_errors, &session->errors)) {
            return;
        }
    }
}

// Leaves the text after the newline for the next call: from "uciok\nread" it hands out "uciok" and
// keeps "read". A last piece with no newline is never handed out as a line.
bool take_line(uci_session *session, std::string *line) {
    size_t newline = session->pending.find('\n');
    if (newline == std::string::npos) {
        return false;
    }
    *line = session->pending.substr(0, newline);
    session->pending.erase(0, newline + 1);
    return true;
}

void record_status(uci_session *session, int status) {
    session->exited = true;
    if (WIFEXITED(status)) {
        session->exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        session->signal_number = WTERMSIG(status);
    }
}

} // namespace

uci_session::~uci_session() {
    uci_session_end(this);
}

bool uci_session_start(uci_session *session, const std::vector<std::string> &argv) {
    // A write to an engine that has ended must fail, not kill the test.
    signal(SIGPIPE, SIG_IGN);
    int input[2], output[2], errors[2];
    // Close-on-exec keeps the parent's pipe ends out of the engine. If it inherited the write end
    // of its own input, it would never see end of input there. The copies that dup2 makes on 0, 1
    // and 2 do not carry the flag and stay open.
    if (pipe2(input, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    std::vector<char *> args;
    // The pointers refer to the strings in argv, which outlive the spawn call; the null pointer
    // added afterwards ends the list.
    for (const std::string &arg : argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    // Takes args[0] as a path without searching PATH, and returns the error number instead of
    // setting errno.
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The engine has its own copies of these ends now. Were the parent to keep the write ends of
    // output and errors, reading would never reach end of stream after the engine exits.
    close(input[0]);
    close(output[1]);
    close(errors[1]);
    if (failed != 0) {
        close(input[1]);
        close(output[0]);
        close(errors[0]);
        return false;
    }
    session->pid = pid;
    session->to_engine = input[1];
    session->from_engine = output[0];
    session->engine_errors = errors[0];
    session->pending.clear();
    session->errors.clear();
    session->exited = false;
    session->exit_code = -1;
    session->signal_number = 0;
    return true;
}

bool uci_session_start_engine(uci_session *session) {
    return uci_session_start(session, {QUON_ENGINE_PATH});
}

bool uci_session_send_raw(uci_session *session, const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (session->to_engine < 0) {
            return false;
        }
        // A pipe may take only part of the bytes, so the loop goes on from the count already sent.
        ssize_t wrote = write(session->to_engine, bytes.data() + sent, bytes.size() - sent);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

bool uci_session_send(uci_session *session, const std::string &line) {
    return uci_session_send_raw(session, line + "\n");
}

void uci_session_close_input(uci_session *session) {
    close_fd(&session->to_engine);
}

bool uci_session_read_line(uci_session *session, std::string *line, int timeout_ms) {
    auto deadline = session_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered text comes before any wait: one read can bring several lines, and they are
        // still handed out with a time-out of 0 or after the stream has closed.
        if (take_line(session, line)) {
            return true;
        }
        if (session->from_engine < 0) {
            return false;
        }
        pollfd watch[2] = {{session->from_engine, POLLIN, 0}, {session->engine_errors, POLLIN, 0}};
        // Standard error is drained too, so that a chatty engine never blocks on it.
        int ready = poll(watch, session->engine_errors >= 0 ? 2 : 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        if (session->engine_errors >= 0 && watch[1].revents != 0) {
            drain_into(&session->engine_errors, &session->errors);
        }
        // Any event counts, not just POLLIN: a hang-up must also reach read(), which then finds
        // end of stream and closes the descriptor.
        if (watch[0].revents != 0) {
            drain_into(&session->from_engine, &session->pending);
        }
    }
}

bool uci_session_expect_line(uci_session *session, const std::string &expected, int timeout_ms) {
    std::string line;
    return uci_session_read_line(session, &line, timeout_ms) && line == expected;
}

bool uci_session_read_until(uci_session *session, const std::string &last,
                            std::vector<std::string> *lines, int timeout_ms) {
    // One deadline covers all the lines: with 10000 ms, a first line that takes 4000 leaves 6000
    // for the rest.
    auto deadline = session_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    while (uci_session_read_line(session, &line, milliseconds_left(deadline))) {
        if (line == last) {
            return true;
        }
        if (lines != nullptr) {
            lines->push_back(line);
        }
    }
    return false;
}

bool uci_session_read_until_prefix(uci_session *session, const std::string &prefix,
                                   std::string *line, int timeout_ms) {
    auto deadline = session_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (uci_session_read_line(session, line, milliseconds_left(deadline))) {
        // A line shorter than the prefix compares unequal, so it is skipped like other lines. On
        // failure the caller's string holds the last line read.
        if (line->compare(0, prefix.size(), prefix) == 0) {
            return true;
        }
    }
    return false;
}

bool uci_session_read_banner(uci_session *session, std::vector<std::string> *lines,
                             int timeout_ms) {
    auto deadline = session_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (int i = 0; i < 8; i++) {
        if (!uci_session_read_line(session, &line, milliseconds_left(deadline))) {
            return false;
        }
        lines->push_back(line);
    }
    return true;
}

bool uci_session_wait_exit(uci_session *session, int timeout_ms) {
    // The process can be reaped only once, so a repeated call answers from the recorded status.
    if (session->exited) {
        return true;
    }
    if (session->pid < 0) {
        return false;
    }
    auto deadline = session_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(session->pid, &status, WNOHANG);
        if (done == session->pid) {
            record_status(session, status);
            // Error text written just before the exit may still be in the pipe; it is collected
            // here. Unread standard output stays available to uci_session_read_line.
            drain_errors(session);
            return true;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        // Keep the pipes flowing so that the engine never blocks on a full one while we wait.
        if (session->from_engine >= 0) {
            pollfd watch = {session->from_engine, POLLIN, 0};
            if (poll(&watch, 1, 0) > 0) {
                drain_into(&session->from_engine, &session->pending);
            }
        }
        drain_errors(session);
        // Tested after waitpid, so even a time-out of 0 checks once whether the engine has ended.
        if (milliseconds_left(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

const std::string &uci_session_errors(uci_session *session) {
    drain_errors(session);
    return session->errors;
}

void uci_session_end(uci_session *session) {
    // Both tests guard the kill: a pid of -1 would signal every process the user may signal, and a
    // reaped pid may already belong to another process.
    if (session->pid > 0 && !session->exited) {
        kill(session->pid, SIGKILL);
        int status = 0;
        // Waiting without a limit is fine here, since SIGKILL cannot be caught or ignored.
        while (waitpid(session->pid, &status, 0) < 0 && errno == EINTR) {
        }
        record_status(session, status);
    }
    // With the pid and descriptors at -1, a second call, such as the destructor's, finds nothing
    // to do. The recorded status and the collected text remain readable.
    session->pid = -1;
    close_fd(&session->to_engine);
    close_fd(&session->from_engine);
    close_fd(&session->engine_errors);
}
