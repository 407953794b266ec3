#!/usr/bin/env python3
"""The bench: a scripted UCI session whose total node count is the search's signature.

For each position: "ucinewgame", "position fen ...", "go depth N"; the nodes of each search's
closing "info time ... nodes ..." line are summed. With one search thread the total must be the
same on every build. A table shows each position's nodes, best move and score.

    bench.py [--depth N] [--expect TOTAL | --expect-readme README] -- ENGINE COMMAND ...
    bench.py --check LIST [--expect-readme README] -- ENGINE ...  (each position's recorded nodes)
    bench.py --record LIST -- ENGINE ...             (writes the recorded list afresh)
    bench.py --passes 2 -- ENGINE ...                (the same searches again in one process)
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
SCORE_LINE = re.compile(r"^info multipv 1 .* score (cp|mate) (-?\d+) ")
SIGNATURE_LINE = re.compile(r"^Bench signature: (\d+)", re.MULTILINE)


class Search:
    """What one bench search gave: its nodes, best move and last reported score."""

    def __init__(self, nodes, bestmove, score):
        self.nodes = nodes
        self.bestmove = bestmove
        self.score = score


def run_bench(command, depth, threads=1, passes=1, timeout=600):
    """Runs the positions `passes` times in one engine process; returns one list per pass."""
    engine = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(line):
        engine.stdin.write(line + "\n")
        engine.stdin.flush()

    def read_until(prefix):
        last_time_line = None
        score = "-"
        for line in engine.stdout:
            line = line.rstrip("\n")
            match = TIME_LINE.match(line)
            if match:
                last_time_line = int(match.group(1))
            match = SCORE_LINE.match(line)
            if match:
                score = f"{match.group(1)} {match.group(2)}"
            if line.startswith(prefix):
                return Search(last_time_line, line.split()[1] if " " in line else "-", score)
        raise SystemExit("the engine ended before answering")

    send("uci")
    read_until("uciok")
    send("setoption name OwnBook value false")
    send("setoption name Hash value 16")
    send(f"setoption name Number of Threads value {threads}")
    send("isready")
    read_until("readyok")
    started = time.monotonic()
    runs = []
    for _ in range(passes):
        searches = []
        for fen in POSITIONS:
            send("ucinewgame")
            send("position fen " + fen)
            send(f"go depth {depth}")
            search = read_until("bestmove")
            if search.nodes is None:
                raise SystemExit(f"no closing info line for {fen}")
            searches.append(search)
        runs.append(searches)
    seconds = (time.monotonic() - started) / passes
    send("quit")
    engine.wait(timeout=30)
    return runs, seconds


def print_table(searches):
    print(f"{'position':>8} {'nodes':>9} {'best':>6} {'score':>9}  fen")
    for number, (search, fen) in enumerate(zip(searches, POSITIONS), 1):
        print(f"{number:>8} {search.nodes:>9} {search.bestmove:>6} {search.score:>9}  {fen}")
    print(f"{'total':>8} {sum(search.nodes for search in searches):>9}")


LIST_HEADER = """\
# The bench's searches (tools/bench.py, one thread, depth {depth}): position, nodes, best move,
# score and FEN. `make test` compares each count with the engine's; a commit that changes the
# search on purpose writes this list afresh with `tools/bench.py --record` (README).
"""


def write_list(path, searches, depth):
    with open(path, "w") as out:
        out.write(LIST_HEADER.format(depth=depth))
        for number, (search, fen) in enumerate(zip(searches, POSITIONS), 1):
            out.write(f"{number} {search.nodes} {search.bestmove} {search.score} {fen}\n")


def read_list(path):
    """The recorded (nodes, fen) of each position, in order."""
    recorded = []
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        # The FEN is the last six fields; the score before it may be one word or two.
        fields = line.split()
        recorded.append((int(fields[1]), " ".join(fields[-6:])))
    return recorded


def check_list(name, searches, recorded):
    """Names every position whose count differs from the recorded one; false when any does."""
    if [fen for _, fen in recorded] != POSITIONS:
        print(f"{name}: the recorded list is for other positions; write it afresh with --record")
        return False
    moved = [(number, search.nodes, nodes)
             for number, (search, (nodes, _)) in enumerate(zip(searches, recorded), 1)
             if search.nodes != nodes]
    for number, nodes, was in moved:
        print(f"{name}: position {number} searched {nodes} nodes, recorded {was} "
              f"({nodes - was:+d}): {POSITIONS[number - 1]}")
    return not moved


def check_passes(name, runs):
    """Every later pass of one process repeats the first pass's counts exactly."""
    same = True
    for later, searches in enumerate(runs[1:], 2):
        for number, (first, again) in enumerate(zip(runs[0], searches), 1):
            if first.nodes != again.nodes:
                print(f"{name}: position {number} searched {again.nodes} nodes in pass {later}, "
                      f"{first.nodes} in pass 1: {POSITIONS[number - 1]}")
                same = False
    return same


def readme_signature(path):
    match = SIGNATURE_LINE.search(pathlib.Path(path).read_text())
    if match is None:
        raise SystemExit(f"{path} has no 'Bench signature:' line")
    return int(match.group(1))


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
    parser.add_argument("--expect-readme", type=pathlib.Path,
                        help="take the signature from this file's 'Bench signature:' line")
    parser.add_argument("--check", type=pathlib.Path,
                        help="the recorded list each position's nodes must match")
    parser.add_argument("--record", type=pathlib.Path,
                        help="write the searches' counts to this list afresh")
    parser.add_argument("--passes", type=int, default=1,
                        help="search the positions this often in one process; every pass "
                             "must give the first one's counts")
    parser.add_argument("--threads", type=int, nargs="+", default=[1],
                        help="search threads; several counts compare their speed")
    parser.add_argument("--deliverables", type=pathlib.Path, help="dist folder of the six builds")
    parser.add_argument("--launcher", type=pathlib.Path, help="the Windows pipe launcher")
    parser.add_argument("command", nargs="*")
    arguments = parser.parse_args()
    expect = arguments.expect
    if arguments.expect_readme:
        expect = readme_signature(arguments.expect_readme)
    # The recorded counts and the signature belong to the default depth and one thread.
    if (arguments.check or arguments.record or expect is not None) and \
            arguments.depth != DEPTH:
        raise SystemExit(f"the recorded counts are for depth {DEPTH}")
    recorded = read_list(arguments.check) if arguments.check else None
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
            passes, seconds = run_bench(command, arguments.depth, threads, arguments.passes)
            searches = passes[0]
            total = sum(search.nodes for search in searches)
            speed = total / seconds
            base = base or (speed, seconds)
            print_table(searches)
            print(f"{name}: {threads} thread(s), {len(POSITIONS)} positions, depth "
                  f"{arguments.depth}: {total} nodes, {seconds:.2f} s to depth, {speed:.0f} nodes "
                  f"per second (x{speed / base[0]:.2f} speed, x{base[1] / seconds:.2f} time)")
            # The counts hold for one thread; with workers they vary run to run.
            if threads != 1:
                continue
            if not check_passes(name, passes):
                failed = True
            if recorded is not None and not check_list(name, searches, recorded):
                failed = True
            if expect is not None and total != expect:
                print(f"{name}: signature {total} differs from {expect}")
                failed = True
            if arguments.record:
                write_list(arguments.record, searches, arguments.depth)
                print(f"{name}: wrote {arguments.record} (total {total})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
