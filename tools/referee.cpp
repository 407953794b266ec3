// referee --first CMD --second CMD [OPTION ...]: plays games between two UCI engines under real
// clocks, the way a chess GUI runs them, and reports each game and every fault it met.
//
// Each CMD is a shell command line that starts one engine, e.g. "build/release/quonrise",
// "qemu-arm-static dist/engine-linux-arm/engine-linux-arm" or
// "wine build/deliver/pipe_launcher.exe 'Z:\work\dist\engine-win64\engine-win64.exe'".
// The two engines alternate colours: each opening is played twice, the first engine taking
// White in the odd-numbered games.
//
// Options:
//   --games N             games to play (default 2)
//   --tc BASE[+INC]       seconds per side and increment per move (default 10+0.1)
//   --threads1 N          "Number of Threads" for the first engine (--threads2 the second)
//   --option1 NAME=VALUE  any option for the first engine, repeatable (--option2 the second)
//   --ponder1, --ponder2  that engine ponders ("Ponder" true, "go ponder", "ponderhit")
//   --name1 TEXT          the first engine's name in the report (--name2 the second)
//   --max-moves N         moves per side before the game is drawn by the move limit
//                         (default 250; 0 plays on without a limit)
//   --grace SECONDS       how long past its clock an engine may stay silent before it is
//                         taken for hung (default 3); a move inside the grace still loses
//                         on time
//   --start-timeout S     seconds allowed for "uciok" and "readyok" (default 30)
//   --fen FEN             play this position (with both colours) instead of the openings
//   --opening MOVES       play these moves (blank-separated, from the start position or the
//                         --fen position) as the one opening, with both colours; a long game's
//                         moves give every "position" command that game's length
//   --verbose             print every game's moves, not only those of faulty games
//
// Exit status: 0 when no game had a time loss, illegal move, crash, hang or protocol fault;
// 1 when one had; 2 for a usage error. POSIX only.
#include "board/board.h"
#include "board/evasion.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/rules.h"
#include "uci/startup.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Balanced openings a few plies deep, each leaving White to move; every one is played once
// with each engine as White.
constexpr const char *referee_openings[] = {
    "e2e4 e7e5 g1f3 b8c6", // open game
    "d2d4 d7d5 c2c4 e7e6", // queen's gambit declined
    "e2e4 c7c5 g1f3 d7d6", // sicilian
    "d2d4 g8f6 c2c4 e7e6", // indian
    "c2c4 e7e5 b1c3 g8f6", // english
    "e2e4 e7e6 d2d4 d7d5", // french
    "e2e4 c7c6 d2d4 d7d5", // caro-kann
    "g1f3 d7d5 g2g3 g8f6", // king's fianchetto
};
constexpr int32_t REFEREE_OPENING_COUNT =
    static_cast<int32_t>(sizeof referee_openings / sizeof referee_openings[0]);

double now_seconds() {
    using std::chrono::steady_clock;
    return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> split_words(const std::string &text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) {
            break;
        }
        const size_t end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return words;
}

// ---------------------------------------------------------------------------------------------
// Configuration

struct engine_config {
    std::string name;
    std::string command;
    std::vector<std::pair<std::string, std::string>> options; // sent in the order given
    bool ponder = false;
};

struct match_config {
    engine_config engines[2];
    int32_t games = 2;
    double base_seconds = 10.0;
    double increment_seconds = 0.1;
    int32_t max_moves = 250;
    double grace_seconds = 3.0;
    double start_seconds = 30.0;
    std::string fen;     // empty: the start position
    std::string opening; // with fen: the one opening; both empty: the opening set
    bool verbose = false;
};

// ---------------------------------------------------------------------------------------------
// Engine processes

struct timed_line {
    std::string text;
    double when; // when the read that completed it returned
};

enum engine_phase { PHASE_IDLE, PHASE_THINKING, PHASE_PONDERING };

struct engine_process {
    pid_t pid = -1; // also the id of its process group
    int input = -1;
    int output = -1;
    std::string partial;
    std::deque<timed_line> lines;
    bool exited = false; // reaped; exit_status holds the wait status
    int exit_status = 0;
    bool broken = false; // crashed, hung or confused: started afresh before the next game
    engine_phase phase = PHASE_IDLE;
    std::string ponder_move; // the reply it ponders on
};

void close_descriptor(int *fd) {
    if (*fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

bool process_running(const engine_process *e) {
    return e->pid > 0 && !e->exited;
}

// Runs the command through the shell, in a process group of its own so that a hung engine and
// whatever it started (Wine's processes) can be ended together.
bool process_start(engine_process *e, const std::string &command) {
    int to_engine[2];
    int from_engine[2];
    if (pipe2(to_engine, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(from_engine, O_CLOEXEC) != 0) {
        close(to_engine[0]);
        close(to_engine[1]);
        return false;
    }
    const std::string shell_command = "exec " + command;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(to_engine[0], 0);
        dup2(from_engine[1], 1);
        execl("/bin/sh", "sh", "-c", shell_command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(to_engine[0]);
    close(from_engine[1]);
    if (pid < 0) {
        close(to_engine[1]);
        close(from_engine[0]);
        return false;
    }
    setpgid(pid, pid); // both sides set it, so that no kill can come before it
    e->pid = pid;
    e->input = to_engine[1];
    e->output = from_engine[0];
    e->partial.clear();
    e->lines.clear();
    e->exited = false;
    e->exit_status = 0;
    e->broken = false;
    e->phase = PHASE_IDLE;
    e->ponder_move.clear();
    return true;
}

// A failed write means the engine has gone; the next wait reports it.
void process_send(engine_process *e, const std::string &line) {
    const std::string bytes = line + "\n";
    size_t sent = 0;
    while (e->input >= 0 && sent < bytes.size()) {
        const ssize_t wrote = write(e->input, bytes.data() + sent, bytes.size() - sent);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            close_descriptor(&e->input);
            return;
        }
        sent += static_cast<size_t>(wrote);
    }
}

void process_take_bytes(engine_process *e, const char *bytes, size_t count, double when) {
    e->partial.append(bytes, count);
    size_t newline;
    while ((newline = e->partial.find('\n')) != std::string::npos) {
        std::string text = e->partial.substr(0, newline);
        e->partial.erase(0, newline + 1);
        // The Windows builds end their lines with CR LF.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        e->lines.push_back({std::move(text), when});
    }
}

// Reaps the engine once it has ended. What is left of its group (a Wine child holding the
// pipe) is ended first, while the unreaped leader still keeps the group's id ours.
void process_check_exit(engine_process *e) {
    if (e->pid <= 0 || e->exited) {
        return;
    }
    siginfo_t info;
    info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(e->pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != e->pid) {
        return;
    }
    kill(-e->pid, SIGKILL);
    if (waitpid(e->pid, &e->exit_status, 0) == e->pid) {
        e->exited = true;
    }
}

// Reads what the engines have written, waiting until the deadline for the first byte. The
// wait is cut into short slices so that an engine that ends without closing its output (a
// child of it may hold the pipe) is still noticed.
void engines_pump(engine_process *const engines[], int32_t count, double deadline) {
    pollfd watch[2];
    engine_process *owner[2];
    int32_t watched = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (engines[i] != nullptr && engines[i]->output >= 0) {
            watch[watched] = {engines[i]->output, POLLIN, 0};
            owner[watched++] = engines[i];
        }
    }
    double wait = deadline - now_seconds();
    wait = wait < 0 ? 0 : (wait > 0.1 ? 0.1 : wait);
    const int wait_ms = static_cast<int>(std::ceil(wait * 1000));
    if (watched == 0) {
        poll(nullptr, 0, wait_ms);
    } else if (poll(watch, static_cast<nfds_t>(watched), wait_ms) > 0) {
        const double when = now_seconds();
        for (int32_t i = 0; i < watched; ++i) {
            if (watch[i].revents == 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = read(watch[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                process_take_bytes(owner[i], chunk, static_cast<size_t>(got), when);
            } else if (got == 0 || errno != EINTR) {
                close_descriptor(&owner[i]->output);
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (engines[i] != nullptr) {
            process_check_exit(engines[i]);
        }
    }
}

// Gone: its output closed, or it was reaped and nothing it wrote is still unread.
bool process_gone(engine_process *e) {
    if (!e->lines.empty()) {
        return false;
    }
    if (e->output < 0) {
        return true;
    }
    if (!e->exited) {
        return false;
    }
    engine_process *const alone[1] = {e};
    engines_pump(alone, 1, 0.0);
    return e->lines.empty();
}

enum await_result { AWAIT_LINE, AWAIT_TIMEOUT, AWAIT_GONE };

// The next line of the engine, waiting until the deadline; the other engine (may be null) is
// read meanwhile and its lines stay queued for the caller.
await_result process_await_line(engine_process *e, engine_process *other, double deadline,
                                timed_line *line) {
    engine_process *const both[2] = {e, other};
    for (;;) {
        if (!e->lines.empty()) {
            *line = std::move(e->lines.front());
            e->lines.pop_front();
            return AWAIT_LINE;
        }
        if (process_gone(e)) {
            return AWAIT_GONE;
        }
        if (now_seconds() >= deadline) {
            return AWAIT_TIMEOUT;
        }
        engines_pump(both, 2, deadline);
    }
}

// Waits for the process to be reaped, ending its group once the time is up.
void process_reap(engine_process *e, double seconds) {
    const double deadline = now_seconds() + seconds;
    while (e->pid > 0 && !e->exited) {
        process_check_exit(e);
        if (e->exited) {
            break;
        }
        if (now_seconds() >= deadline) {
            kill(-e->pid, SIGKILL);
            kill(e->pid, SIGKILL);
            if (waitpid(e->pid, &e->exit_status, 0) == e->pid) {
                e->exited = true;
            }
            break;
        }
        poll(nullptr, 0, 10);
    }
    close_descriptor(&e->input);
    close_descriptor(&e->output);
    e->lines.clear();
    e->partial.clear();
    e->phase = PHASE_IDLE;
}

void process_kill(engine_process *e) {
    process_reap(e, 0.0);
}

// "quit" and the end of its input; an engine that does not end soon after is ended.
void process_quit(engine_process *e) {
    if (!process_running(e)) {
        process_reap(e, 0.0);
        return;
    }
    process_send(e, "quit");
    close_descriptor(&e->input);
    process_reap(e, 5.0);
}

std::string process_end_text(engine_process *e) {
    process_reap(e, 2.0);
    char text[64];
    if (!e->exited) {
        std::snprintf(text, sizeof text, "output closed");
    } else if (WIFSIGNALED(e->exit_status)) {
        std::snprintf(text, sizeof text, "signal %d", WTERMSIG(e->exit_status));
    } else {
        std::snprintf(text, sizeof text, "exit status %d", WEXITSTATUS(e->exit_status));
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Rules

// Neither side can give mate by any series of legal moves: bare kings, a king and one minor
// piece against a bare king, or one bishop each on squares of the same colour.
bool referee_insufficient_material(const board *b) {
    int32_t knights = 0;
    int32_t bishops[2] = {0, 0};
    int32_t bishop_square_colour[2] = {0, 0};
    for (int32_t index = 0; index < 64; ++index) {
        const square_id square = square_from_index64[index];
        const piece_code piece = b->cell[square];
        if (piece == PIECE_EMPTY || (piece & PIECE_FLAG_KING) != 0) {
            continue;
        }
        if ((piece & (PIECE_FLAG_PAWN | PIECE_FLAG_ROOK)) != 0) {
            return false; // a queen carries the rook flag
        }
        if ((piece & PIECE_FLAG_KNIGHT) != 0) {
            ++knights;
        } else {
            const int32_t colour = (piece & PIECE_FLAG_WHITE) != 0 ? COLOUR_WHITE : COLOUR_BLACK;
            ++bishops[colour];
            bishop_square_colour[colour] = (square_file(square) + square_rank(square)) & 1;
        }
    }
    const int32_t minors = knights + bishops[0] + bishops[1];
    if (minors <= 1) {
        return true;
    }
    return knights == 0 && bishops[0] == 1 && bishops[1] == 1 &&
           bishop_square_colour[0] == bishop_square_colour[1];
}

// The legal move of the position whose text is exactly the given one, or MOVE_NONE.
move_code referee_legal_move(board *b, const std::string &text) {
    move_list list;
    movegen_legal_moves(&list, b);
    for (int32_t i = 0; i < list.count; ++i) {
        char written[MOVE_TEXT_SIZE];
        move_write_text(list.moves[i], written, sizeof written);
        if (text == written) {
            return list.moves[i];
        }
    }
    return MOVE_NONE;
}

// ---------------------------------------------------------------------------------------------
// Games

enum fault_kind { FAULT_NONE, FAULT_TIME, FAULT_ILLEGAL, FAULT_CRASH, FAULT_HANG, FAULT_PROTOCOL };
constexpr int32_t FAULT_KINDS = 6;

struct match_tally {
    int32_t won[2] = {0, 0}; // by engine
    int32_t drawn[2] = {0, 0};
    int32_t lost[2] = {0, 0};
    int32_t white_won = 0;
    int32_t black_won = 0;
    int32_t draws = 0;
    int32_t faults[FAULT_KINDS] = {};
    int32_t faulty_games = 0;
    int32_t ponder_hits = 0; // predicted replies that were played
    int32_t ponder_misses = 0;
};

struct game_outcome {
    bool over = false;
    int32_t winner = -1; // colour; -1 for a draw
    std::string reason;
    fault_kind fault = FAULT_NONE;
};

struct game_state {
    const match_config *config = nullptr;
    engine_process *engines[2] = {nullptr, nullptr};
    int32_t white_engine = 0; // index of the engine that plays White
    board *position = nullptr;
    std::string position_base;      // "position startpos" or "position fen ..."
    std::vector<std::string> moves; // every move since the base position, opening included
    int32_t plies = 0;              // moves played in this game
    std::unordered_map<zobrist_key, int32_t> seen; // occurrences of each position key
    double clock[2] = {0, 0};                      // by colour, seconds left
    std::vector<std::string> notes;
    match_tally *tally = nullptr;
};

int32_t game_engine_of(const game_state *g, int32_t colour) {
    return colour == COLOUR_WHITE ? g->white_engine : g->white_engine ^ 1;
}

int32_t game_colour_of(const game_state *g, int32_t engine) {
    return engine == g->white_engine ? COLOUR_WHITE : COLOUR_BLACK;
}

const std::string &game_name(const game_state *g, int32_t engine) {
    return g->config->engines[engine].name;
}

std::string game_position_command(const game_state *g, const std::string &extra_move) {
    std::string text = g->position_base;
    if (!g->moves.empty() || !extra_move.empty()) {
        text += " moves";
        for (const std::string &move : g->moves) {
            text += ' ';
            text += move;
        }
        if (!extra_move.empty()) {
            text += ' ';
            text += extra_move;
        }
    }
    return text;
}

std::string game_go_command(const game_state *g, bool ponder) {
    char text[160];
    const long long increment = std::llround(g->config->increment_seconds * 1000);
    std::snprintf(text, sizeof text, "go%s wtime %lld btime %lld winc %lld binc %lld",
                  ponder ? " ponder" : "", static_cast<long long>(g->clock[0] * 1000),
                  static_cast<long long>(g->clock[1] * 1000), increment, increment);
    return text;
}

void game_apply(game_state *g, move_code move, const std::string &text) {
    undo_record undo;
    makemove_apply(g->position, move, &undo);
    g->moves.push_back(text);
    ++g->seen[g->position->position_key];
}

// Ends the game against the engine, for the fault.
void game_lose(game_state *g, game_outcome *out, int32_t engine, fault_kind fault,
               const std::string &reason) {
    out->over = true;
    out->winner = game_colour_of(g, engine) ^ 1;
    out->fault = fault;
    out->reason = reason;
}

void game_draw(game_outcome *out, const char *reason) {
    out->over = true;
    out->winner = -1;
    out->reason = reason;
}

// The rules on the position reached, in the order that decides between them: a mate stands,
// also on the hundredth half-move.
void game_judge_position(game_state *g, game_outcome *out) {
    board *b = g->position;
    if (board_checkmated(b)) {
        out->over = true;
        out->winner = b->side_to_move ^ 1;
        out->reason = "mate";
    } else if (board_stalemated(b)) {
        game_draw(out, "stalemate");
    } else if (referee_insufficient_material(b)) {
        game_draw(out, "insufficient material");
    } else if (b->halfmove_clock >= 100 && board_draw_by_rule(b)) {
        game_draw(out, "fifty-move rule");
    } else if (g->seen[b->position_key] >= 3) {
        // The engine's own repetition test draws at the first repeat; a game needs three.
        game_draw(out, "threefold repetition");
    } else if (g->config->max_moves > 0 && g->plies >= 2 * g->config->max_moves) {
        game_draw(out, "move limit");
    }
}

// A "bestmove" from an engine that was not asked for one, or an engine that is gone while the
// other one thinks, ends the game against it.
void game_watch_idle(game_state *g, int32_t engine, game_outcome *out) {
    engine_process *e = g->engines[engine];
    if (e->phase == PHASE_THINKING || e->broken || e->pid <= 0) {
        return;
    }
    while (!e->lines.empty()) {
        const std::string text = e->lines.front().text;
        e->lines.pop_front();
        if (text.compare(0, 8, "bestmove") == 0) {
            e->broken = true;
            game_lose(g, out, engine, FAULT_PROTOCOL,
                      "protocol fault by " + game_name(g, engine) + ": \"" + text + "\" while " +
                          (e->phase == PHASE_PONDERING ? "pondering" : "idle"));
            return;
        }
    }
    if (process_gone(e)) {
        e->broken = true;
        game_lose(g, out, engine, FAULT_CRASH,
                  "crash of " + game_name(g, engine) + " (" + process_end_text(e) + ")");
    }
}

// Waits for the engine's "bestmove" until the deadline, watching the other engine meanwhile.
// On success the line and the time it was read are returned; otherwise the game is over.
bool game_await_bestmove(game_state *g, int32_t engine, double deadline, const char *after,
                         timed_line *line, game_outcome *out) {
    engine_process *e = g->engines[engine];
    engine_process *other = g->engines[engine ^ 1];
    for (;;) {
        const await_result got = process_await_line(e, other, deadline, line);
        game_watch_idle(g, engine ^ 1, out);
        if (out->over) {
            return false;
        }
        if (got == AWAIT_LINE) {
            if (line->text.compare(0, 8, "bestmove") == 0) {
                e->phase = PHASE_IDLE;
                return true;
            }
            continue;
        }
        e->broken = true;
        if (got == AWAIT_GONE) {
            game_lose(g, out, engine, FAULT_CRASH,
                      "crash of " + game_name(g, engine) + " (" + process_end_text(e) + ")");
        } else {
            process_kill(e);
            game_lose(g, out, engine, FAULT_HANG,
                      "hang of " + game_name(g, engine) + " (no bestmove " + after + ")");
        }
        return false;
    }
}

// "stop" to a searching engine and its discarded "bestmove"; false (and the game lost) when it
// does not answer within the grace.
bool game_stop_search(game_state *g, int32_t engine, game_outcome *out) {
    engine_process *e = g->engines[engine];
    process_send(e, "stop");
    timed_line line;
    const double deadline = now_seconds() + g->config->grace_seconds;
    return game_await_bestmove(g, engine, deadline, "after stop", &line, out);
}

// Starts the engine when it is not running (or must start afresh), then opens a new game.
void game_prepare_engine(game_state *g, int32_t engine, game_outcome *out) {
    engine_process *e = g->engines[engine];
    const engine_config &config = g->config->engines[engine];
    const std::string &name = config.name;
    auto await_reply = [&](const char *reply) {
        const double deadline = now_seconds() + g->config->start_seconds;
        timed_line line;
        for (;;) {
            const await_result got = process_await_line(e, nullptr, deadline, &line);
            if (got == AWAIT_LINE && line.text == reply) {
                return true;
            }
            if (got == AWAIT_GONE) {
                e->broken = true;
                game_lose(g, out, engine, FAULT_CRASH,
                          "crash of " + name + " (" + process_end_text(e) + ") before " + reply);
                return false;
            }
            if (got == AWAIT_TIMEOUT) {
                e->broken = true;
                process_kill(e);
                game_lose(g, out, engine, FAULT_HANG, "hang of " + name + " (no " + reply + ")");
                return false;
            }
        }
    };
    if (e->broken || !process_running(e)) {
        process_kill(e);
        if (!process_start(e, config.command)) {
            game_lose(g, out, engine, FAULT_CRASH, "crash of " + name + " (cannot start)");
            return;
        }
        process_send(e, "uci");
        if (!await_reply("uciok")) {
            return;
        }
        for (const auto &[option, value] : config.options) {
            process_send(e, "setoption name " + option + " value " + value);
        }
        process_send(e, "isready");
        if (!await_reply("readyok")) {
            return;
        }
    }
    process_send(e, "ucinewgame");
    process_send(e, "isready");
    await_reply("readyok");
}

// One move of the side to move: the engine is asked (or told its ponder move was played),
// its answer is timed and checked, and the move is made.
void game_play_move(game_state *g, game_outcome *out) {
    const int32_t colour = g->position->side_to_move;
    const int32_t engine = game_engine_of(g, colour);
    engine_process *e = g->engines[engine];
    const std::string &name = game_name(g, engine);

    // A "bestmove" it wrote while pondering, before the ponderhit, is a fault.
    engine_process *const alone[1] = {e};
    engines_pump(alone, 1, 0.0);
    game_watch_idle(g, engine, out);
    if (out->over) {
        return;
    }
    double started;
    if (e->phase == PHASE_PONDERING && e->ponder_move == g->moves.back()) {
        process_send(e, "ponderhit");
        started = now_seconds();
        ++g->tally->ponder_hits;
    } else {
        if (e->phase == PHASE_PONDERING) {
            ++g->tally->ponder_misses;
            if (!game_stop_search(g, engine, out)) {
                return;
            }
        }
        process_send(e, game_position_command(g, ""));
        process_send(e, game_go_command(g, false));
        started = now_seconds();
    }
    e->phase = PHASE_THINKING;

    timed_line line;
    const double left = g->clock[colour];
    if (!game_await_bestmove(g, engine, started + left + g->config->grace_seconds, "in time", &line,
                             out)) {
        return;
    }
    const double used = line.when - started;
    if (used > left) {
        char text[160];
        std::snprintf(text, sizeof text, "time loss by %s (%.3f s used, %.3f s left)", name.c_str(),
                      used, left);
        g->clock[colour] = 0;
        game_lose(g, out, engine, FAULT_TIME, text);
        return;
    }
    g->clock[colour] = left - used + g->config->increment_seconds;

    const std::vector<std::string> words = split_words(line.text);
    const std::string move_text = words.size() >= 2 ? words[1] : "";
    const move_code move = referee_legal_move(g->position, move_text);
    if (move == MOVE_NONE) {
        game_lose(g, out, engine, FAULT_ILLEGAL,
                  "illegal move by " + name + ": \"" + line.text + "\"");
        return;
    }
    game_apply(g, move, move_text);
    ++g->plies;
    game_judge_position(g, out);
    if (out->over || !g->config->engines[engine].ponder) {
        return;
    }

    // Ponder as a GUI does: on the predicted reply, with the clocks as they stand.
    if (words.size() >= 4 && words[2] == "ponder") {
        if (referee_legal_move(g->position, words[3]) == MOVE_NONE) {
            g->notes.push_back(name + " gave an illegal ponder move " + words[3] + " after " +
                               move_text);
            return;
        }
        e->ponder_move = words[3];
        process_send(e, game_position_command(g, e->ponder_move));
        process_send(e, game_go_command(g, true));
        e->phase = PHASE_PONDERING;
    }
}

// After the result: an engine still searching is stopped and its answer discarded. One that
// does not answer is counted as hung, though the result stands.
void game_settle_engines(game_state *g) {
    for (int32_t engine = 0; engine < 2; ++engine) {
        engine_process *e = g->engines[engine];
        if (!process_running(e) || e->broken || e->phase == PHASE_IDLE) {
            continue;
        }
        game_outcome after;
        if (!game_stop_search(g, engine, &after)) {
            g->notes.push_back("after the game: " + after.reason);
            ++g->tally->faults[after.fault];
            ++g->tally->faulty_games;
        }
    }
    for (int32_t engine = 0; engine < 2; ++engine) {
        g->engines[engine]->phase = PHASE_IDLE;
        if (g->engines[engine]->broken) {
            process_kill(g->engines[engine]);
        }
    }
}

bool referee_uses_opening_set(const match_config *config) {
    return config->fen.empty() && config->opening.empty();
}

// The moves a game begins with: one of the fixed set, the given opening, or none after a FEN.
const char *referee_opening_of(const match_config *config, int32_t index) {
    if (!config->opening.empty()) {
        return config->opening.c_str();
    }
    return config->fen.empty() ? referee_openings[index] : nullptr;
}

// Sets the board to the base position and plays the opening moves on it; false when an
// opening move is not legal there.
bool game_set_start(game_state *g, const char *opening) {
    board_from_fen(g->position, g->config->fen.empty() ? START_FEN : g->config->fen.c_str());
    g->position_base = g->config->fen.empty() ? std::string("position startpos")
                                              : "position fen " + g->config->fen;
    g->moves.clear();
    g->seen.clear();
    ++g->seen[g->position->position_key];
    for (const std::string &text : split_words(opening == nullptr ? "" : opening)) {
        const move_code move = referee_legal_move(g->position, text);
        if (move == MOVE_NONE) {
            return false;
        }
        game_apply(g, move, text);
    }
    return true;
}

void tally_game(match_tally *tally, const game_state *g, const game_outcome &out) {
    if (out.winner < 0) {
        ++tally->draws;
        ++tally->drawn[0];
        ++tally->drawn[1];
    } else {
        const int32_t winner = game_engine_of(g, out.winner);
        ++tally->won[winner];
        ++tally->lost[winner ^ 1];
        ++(out.winner == COLOUR_WHITE ? tally->white_won : tally->black_won);
    }
    if (out.fault != FAULT_NONE) {
        ++tally->faults[out.fault];
        ++tally->faulty_games;
    }
}

const char *result_text(int32_t winner) {
    return winner == COLOUR_WHITE ? "1-0" : winner == COLOUR_BLACK ? "0-1" : "1/2-1/2";
}

void play_game(const match_config *config, engine_process engines[2], board *position,
               int32_t number, match_tally *tally) {
    game_state g;
    g.config = config;
    g.engines[0] = &engines[0];
    g.engines[1] = &engines[1];
    g.white_engine = (number - 1) % 2;
    g.position = position;
    g.tally = tally;
    const int32_t opening_index = ((number - 1) / 2) % REFEREE_OPENING_COUNT;
    game_set_start(&g, referee_opening_of(config, opening_index));
    g.clock[0] = g.clock[1] = config->base_seconds;

    game_outcome out;
    for (int32_t engine = 0; engine < 2 && !out.over; ++engine) {
        game_prepare_engine(&g, engine, &out);
    }
    if (!out.over) {
        game_judge_position(&g, &out);
    }
    while (!out.over) {
        game_play_move(&g, &out);
    }
    game_settle_engines(&g);
    tally_game(tally, &g, out);

    char opening_label[32];
    if (referee_uses_opening_set(config)) {
        std::snprintf(opening_label, sizeof opening_label, "opening %d", opening_index + 1);
    } else {
        std::snprintf(opening_label, sizeof opening_label, "%s",
                      config->opening.empty() ? "fen" : "given opening");
    }
    std::printf("game %d: %s (white) - %s (black), %s: %s %s; plies %d; left white %.2f s, "
                "black %.2f s\n",
                number, game_name(&g, g.white_engine).c_str(),
                game_name(&g, g.white_engine ^ 1).c_str(), opening_label, result_text(out.winner),
                out.reason.c_str(), g.plies, g.clock[0], g.clock[1]);
    for (const std::string &note : g.notes) {
        std::printf("  note: %s\n", note.c_str());
    }
    // The exact position, so that a faulty game can be replayed.
    if (config->verbose || out.fault != FAULT_NONE || !g.notes.empty()) {
        std::printf("  %s\n", game_position_command(&g, "").c_str());
    }
    std::fflush(stdout);
}

void print_header(const match_config *config) {
    char limit[48] = "no move limit";
    if (config->max_moves > 0) {
        std::snprintf(limit, sizeof limit, "drawn after %d moves", config->max_moves);
    }
    std::printf("match: %d games at %g+%g, %s, grace %g s\n", config->games, config->base_seconds,
                config->increment_seconds, limit, config->grace_seconds);
    for (const engine_config &engine : config->engines) {
        std::string options;
        for (const auto &[name, value] : engine.options) {
            options += (options.empty() ? " (" : ", ") + name + "=" + value;
        }
        std::printf("  %s: %s%s\n", engine.name.c_str(), engine.command.c_str(),
                    options.empty() ? "" : (options + ")").c_str());
    }
    std::fflush(stdout);
}

void print_summary(const match_config *config, const match_tally *tally) {
    std::printf("summary: %d games\n", config->games);
    for (int32_t engine = 0; engine < 2; ++engine) {
        std::printf("  %s: %d won, %d drawn, %d lost\n", config->engines[engine].name.c_str(),
                    tally->won[engine], tally->drawn[engine], tally->lost[engine]);
    }
    std::printf("  white won %d, black won %d, drawn %d\n", tally->white_won, tally->black_won,
                tally->draws);
    std::printf("  faults: time losses %d, illegal moves %d, crashes %d, hangs %d, protocol "
                "faults %d\n",
                tally->faults[FAULT_TIME], tally->faults[FAULT_ILLEGAL], tally->faults[FAULT_CRASH],
                tally->faults[FAULT_HANG], tally->faults[FAULT_PROTOCOL]);
    if (tally->ponder_hits + tally->ponder_misses > 0) {
        std::printf("  ponder: %d hits, %d misses\n", tally->ponder_hits, tally->ponder_misses);
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Command line

[[noreturn]] void usage_fail(const char *message, const char *argument) {
    std::fprintf(stderr, "referee: %s%s\n", message, argument);
    std::fprintf(stderr, "usage: referee --first CMD --second CMD [--games N] [--tc BASE+INC] "
                         "[--threads1 N] [--threads2 N] [--option1 NAME=VALUE] "
                         "[--option2 NAME=VALUE] [--ponder1] [--ponder2] [--name1 TEXT] "
                         "[--name2 TEXT] [--max-moves N] [--grace SECONDS] "
                         "[--start-timeout SECONDS] [--fen FEN] [--opening MOVES] [--verbose]\n");
    std::exit(2);
}

double read_number(const char *text, double least) {
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= least)) {
        usage_fail("bad number: ", text);
    }
    return value;
}

void read_time_control(const char *text, match_config *config) {
    const std::string control = text;
    const size_t plus = control.find('+');
    config->base_seconds = read_number(control.substr(0, plus).c_str(), 0.001);
    config->increment_seconds =
        plus == std::string::npos ? 0.0 : read_number(control.substr(plus + 1).c_str(), 0.0);
}

void read_arguments(int argc, char **argv, match_config *config) {
    config->engines[0].name = "first";
    config->engines[1].name = "second";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // The flags ending in 1 or 2 name the engine they are for.
        const int32_t engine = !flag.empty() && flag.back() == '2' ? 1 : 0;
        engine_config &side = config->engines[engine];
        if (flag == "--ponder1" || flag == "--ponder2") {
            side.ponder = true;
            side.options.emplace_back("Ponder", "true");
            continue;
        }
        if (flag == "--verbose") {
            config->verbose = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage_fail("missing value after ", argv[i]);
        }
        const char *value = argv[++i];
        if (flag == "--first" || flag == "--second") {
            config->engines[flag == "--second" ? 1 : 0].command = value;
        } else if (flag == "--name1" || flag == "--name2") {
            side.name = value;
        } else if (flag == "--threads1" || flag == "--threads2") {
            read_number(value, 1);
            side.options.emplace_back("Number of Threads", value);
        } else if (flag == "--option1" || flag == "--option2") {
            const std::string pair = value;
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) {
                usage_fail("option wants NAME=VALUE: ", value);
            }
            side.options.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (flag == "--games") {
            config->games = static_cast<int32_t>(read_number(value, 1));
        } else if (flag == "--tc") {
            read_time_control(value, config);
        } else if (flag == "--max-moves") {
            config->max_moves = static_cast<int32_t>(read_number(value, 0));
        } else if (flag == "--grace") {
            config->grace_seconds = read_number(value, 0);
        } else if (flag == "--start-timeout") {
            config->start_seconds = read_number(value, 0);
        } else if (flag == "--fen") {
            config->fen = value;
        } else if (flag == "--opening") {
            config->opening = value;
        } else {
            usage_fail("unknown option ", argv[i - 1]);
        }
    }
    if (config->engines[0].command.empty() || config->engines[1].command.empty()) {
        usage_fail("both --first and --second are needed", "");
    }
}

} // namespace

int main(int argc, char **argv) {
    static match_config config;
    read_arguments(argc, argv, &config);
    // A write to an engine that has ended must fail, not end the referee.
    signal(SIGPIPE, SIG_IGN);
    startup_build_tables();

    // The board is large (its key history); one serves every game in turn.
    static board position;
    game_state probe;
    probe.config = &config;
    probe.position = &position;
    for (int32_t i = 0; i < (referee_uses_opening_set(&config) ? REFEREE_OPENING_COUNT : 1); ++i) {
        const char *opening = referee_opening_of(&config, i);
        if (!game_set_start(&probe, opening)) {
            std::fprintf(stderr, "referee: opening %d is not legal: %s\n", i + 1,
                         opening == nullptr ? "" : opening);
            return 2;
        }
    }

    print_header(&config);
    static engine_process engines[2];
    match_tally tally;
    for (int32_t number = 1; number <= config.games; ++number) {
        play_game(&config, engines, &position, number, &tally);
    }
    process_quit(&engines[0]);
    process_quit(&engines[1]);
    print_summary(&config, &tally);
    return tally.faulty_games > 0 ? 1 : 0;
}
