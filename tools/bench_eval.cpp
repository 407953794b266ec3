// bench_eval [ROUNDS]: evaluates a fixed set of positions many times and prints the rate.
// The positions are set up once; the timed loop only calls the evaluation, as the search does.
#include "board/attack.h"
#include "board/evasion.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "platform/clock.h"
#include "platform/options.h"
#include "uci/init.h"
#include "uci/startup.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *bench_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r2q1rk1/1b2bppp/p3pn2/1p6/3P4/P1NB1N2/1P3PPP/R2Q1RK1 w - - 0 1",
    "2r2rk1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R3R1K1 b - - 0 1",
    "r1bqk2r/pp1p1ppp/2n2n2/2b1p3/2BPP3/2N2N2/PP3PPP/R1BQK2R b KQkq - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/5k2/8/4P3/3B4/8/4bK2/8 w - - 0 1",
    "4k3/8/8/3RP3/8/8/5K2/7r w - - 0 1",
    "8/8/3k4/3p4/8/3PK3/8/8 w - - 0 1",
};
constexpr int32_t bench_count = sizeof bench_fens / sizeof bench_fens[0];

board bench_boards[bench_count];

// One timed pass over every position with the given window; returns a checksum so that the
// work cannot be optimised away.
long long bench_pass(int32_t rounds, int32_t alpha, int32_t beta, const char *label) {
    long long checksum = 0;
    const double started = now_real();
    for (int32_t r = 0; r < rounds; r++)
        for (int32_t i = 0; i < bench_count; i++)
            checksum += eval_position(&bench_boards[i], alpha, beta, 0);
    const double seconds = now_real() - started;
    const double evaluations = static_cast<double>(rounds) * bench_count;
    printf("%-12s evaluations %.0f time %.0f ms eps %.0f checksum %lld\n", label, evaluations,
           seconds * 1000.0, seconds > 0 ? evaluations / seconds : 0.0, checksum);
    return checksum;
}

// Every child of every position, made, evaluated and unmade as a search would: the material and
// pawn tables now see new keys too. The time includes making and unmaking; the move lists are built
// before the clock starts.
long long bench_children(int32_t rounds) {
    static move_list lists[bench_count];
    double evaluations = 0;
    for (int32_t i = 0; i < bench_count; i++)
        movegen_legal_moves(&lists[i], &bench_boards[i]);
    long long checksum = 0;
    const double started = now_real();
    for (int32_t r = 0; r < rounds; r++) {
        for (int32_t i = 0; i < bench_count; i++) {
            board *b = &bench_boards[i];
            const move_list *list = &lists[i];
            for (int32_t k = 0; k < list->count; k++) {
                undo_record undo;
                makemove_apply(b, list->moves[k], &undo);
                checksum += eval_position(b, -30000, 30000, 0);
                makemove_revert(b, list->moves[k], &undo);
            }
            evaluations += list->count;
        }
    }
    const double seconds = now_real() - started;
    printf("%-12s evaluations %.0f time %.0f ms eps %.0f checksum %lld\n", "children", evaluations,
           seconds * 1000.0, seconds > 0 ? evaluations / seconds : 0.0, checksum);
    return checksum;
}

} // namespace

int main(int argc, char **argv) {
    const int32_t rounds = argc > 1 ? std::atoi(argv[1]) : 200000;
    option_load_defaults();
    startup_build_tables();
    uci_late_init();
    for (int32_t i = 0; i < bench_count; i++)
        board_from_fen(&bench_boards[i], bench_fens[i]);
    // A full window runs every term; a null window around 0 lets the lazy exits work.
    bench_pass(rounds, -30000, 30000, "full-window");
    bench_pass(rounds, -1, 0, "null-window");
    bench_children(rounds / 20);
    return 0;
}
