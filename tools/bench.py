#!/usr/bin/env python3
"""The bench: a scripted UCI session whose total node count is the search's signature.

For each position: "ucinewgame", "position fen ...", "go depth N"; the nodes of each search's
closing "info time ... nodes ..." line are summed. With one search thread the total must be the
same on every build.

    bench.py [--depth N] [--expect TOTAL] -- ENGINE COMMAND ...
    bench.py --deliverables DIST --launcher EXE --expect TOTAL   (all six builds)
"""
import argparse
import pathlib
import re
import subprocess
import sys
import time

# Openings, middlegames and endgames, a few with checks and mates.
POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 11",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPP1Q1PP/2KR3R w - - 2 13",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2kr3r/pp1q1ppp/2nbpn2/3p4/3P4/2PB1N2/PP1N1PPP/R2QR1K1 b - - 5 13",
    "r1bqr1k1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP1N1PPP/R1BQR1K1 b - - 3 8",
    "3r1rk1/p4ppp/1pn1p3/2q5/2P5/4PN2/P1Q2PPP/3R1RK1 w - - 0 19",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "7k/8/5Q1K/8/8/8/8/8 b - - 0 1",
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/8/5k2/8/3KP3/8 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/1p1k4/p1p2p2/P1P2P2/1PK5/8/8 w - - 0 1",
    "8/5pk1/6p1/8/4P3/5PK1/8/8 w - - 0 1",
    "6k1/5p2/6p1/8/7P/6P1/r4PK1/1R6 w - - 0 1",
    "8/8/4kp2/8/3K1P2/8/6B1/8 w - - 0 1",
    "2r3k1/5pp1/7p/8/8/1Q5P/5PP1/6K1 w - - 0 1",
    "8/8/8/2k5/8/8/8/3QK3 w - - 0 1",
    "8/8/8/8/8/4k3/4r3/4K3 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "8/3k4/8/1p1p4/1P1P4/8/3K4/8 b - - 0 1",
]

DEPTH = 8
TIME_LINE = re.compile(r"^info time \d+ nodes (\d+) nps")


def run_bench(command, depth, threads=1, timeout=600):
    engine = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(line):
        engine.stdin.write(line + "\n")
        engine.stdin.flush()

    def read_until(prefix):
        last_time_line = None
        for line in engine.stdout:
            line = line.rstrip("\n")
            match = TIME_LINE.match(line)
            if match:
                last_time_line = int(match.group(1))
            if line.startswith(prefix):
                return last_time_line
        raise SystemExit("the engine ended before answering")

    started = time.monotonic()
    send("uci")
    read_until("uciok")
    send("setoption name OwnBook value false")
    send("setoption name Hash value 16")
    send(f"setoption name Number of Threads value {threads}")
    send("isready")
    read_until("readyok")
    started = time.monotonic()
    total = 0
    for fen in POSITIONS:
        send("ucinewgame")
        send("position fen " + fen)
        send(f"go depth {depth}")
        nodes = read_until("bestmove")
        if nodes is None:
            raise SystemExit(f"no closing info line for {fen}")
        total += nodes
    seconds = time.monotonic() - started
    send("quit")
    engine.wait(timeout=30)
    return total, seconds


def deliverable_command(name, dist, launcher):
    if name == "engine-linux-arm":
        return ["qemu-arm-static", str((dist / name / name).resolve())]
    program = (dist / name / (name + ".exe")).resolve()
    return ["wine", str(launcher), "Z:" + str(program).replace("/", "\\")]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--depth", type=int, default=DEPTH)
    parser.add_argument("--expect", type=int, help="the signature every run must reproduce")
    parser.add_argument("--threads", type=int, nargs="+", default=[1],
                        help="search threads; several counts compare their speed")
    parser.add_argument("--deliverables", type=pathlib.Path, help="dist folder of the six builds")
    parser.add_argument("--launcher", type=pathlib.Path, help="the Windows pipe launcher")
    parser.add_argument("command", nargs="*")
    arguments = parser.parse_args()
    runs = []
    if arguments.deliverables:
        for name in ["engine-linux-arm", "engine-win64", "engine-win32-1t", "engine-win32-2t",
                     "engine-win32-4t", "engine-win32-crt"]:
            runs.append((name, deliverable_command(name, arguments.deliverables,
                                                   arguments.launcher)))
    else:
        runs.append(("engine", arguments.command))
    failed = False
    for name, command in runs:
        base = None
        for threads in arguments.threads:
            total, seconds = run_bench(command, arguments.depth, threads)
            speed = total / seconds
            base = base or (speed, seconds)
            print(f"{name}: {threads} thread(s), {len(POSITIONS)} positions, depth "
                  f"{arguments.depth}: {total} nodes, {seconds:.2f} s to depth, {speed:.0f} nodes "
                  f"per second (x{speed / base[0]:.2f} speed, x{base[1] / seconds:.2f} time)")
            # The signature holds for one thread; with workers the count varies run to run.
            if threads == 1 and arguments.expect is not None and total != arguments.expect:
                print(f"{name}: signature {total} differs from {arguments.expect}")
                failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
