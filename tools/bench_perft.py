#!/usr/bin/env python3
"""Perft speed over the published positions, side by side with Debian's stockfish "go perft".

A benchmark, not a test: prints nodes per second of both and their ratio. Stockfish is only a
black-box reference; its start-up time is measured on its own and taken off.
"""
import os
import subprocess
import sys
import time

POSITIONS = [
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5),
]
STOCKFISH = "/usr/games/stockfish"


def run_ours(perft, fen, depth):
    start = time.perf_counter()
    out = subprocess.run([perft, str(depth), fen], capture_output=True, text=True, check=True)
    seconds = time.perf_counter() - start
    last = out.stdout.strip().split("\n")[-1].split()
    return int(last[1]), seconds


def run_stockfish(script):
    start = time.perf_counter()
    out = subprocess.run([STOCKFISH], input=script, capture_output=True, text=True, check=True)
    return out.stdout, time.perf_counter() - start


def main():
    perft = sys.argv[1] if len(sys.argv) > 1 else "build/release/perft"
    have_stockfish = os.access(STOCKFISH, os.X_OK)
    if have_stockfish:
        _, idle = run_stockfish("quit\n")
        idle = min(idle, run_stockfish("quit\n")[1])
    total_ours = total_ours_time = total_sf_time = 0.0
    print(f"{'position':<8} {'depth':>5} {'nodes':>12} {'ours nps':>14} {'stockfish nps':>14} {'ratio':>6}")
    for number, (fen, depth) in enumerate(POSITIONS, 1):
        nodes, seconds = run_ours(perft, fen, depth)
        total_ours += nodes
        total_ours_time += seconds
        line = f"{number:<8} {depth:>5} {nodes:>12} {nodes / seconds:>14.0f}"
        if have_stockfish:
            out, sf_seconds = run_stockfish(f"position fen {fen}\ngo perft {depth}\nquit\n")
            sf_seconds = max(sf_seconds - idle, 1e-6)
            sf_nodes = int(out.split("Nodes searched:")[1].split()[0])
            if sf_nodes != nodes:
                print(f"position {number}: stockfish counts {sf_nodes}, perft {nodes}")
                return 1
            total_sf_time += sf_seconds
            line += f" {nodes / sf_seconds:>14.0f} {sf_seconds / seconds:>6.2f}"
        print(line)
    summary = f"total nodes {total_ours:.0f} ours {total_ours / total_ours_time:.0f} nps"
    if have_stockfish:
        summary += (f", stockfish {total_ours / total_sf_time:.0f} nps,"
                    f" ratio {total_sf_time / total_ours_time:.2f} (ours / stockfish speed)")
    else:
        summary += f" (no {STOCKFISH}: no comparison)"
    print(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
