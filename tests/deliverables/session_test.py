#!/usr/bin/env python3
"""Runs the scripted UCI sessions (tests/deliverables/*.session) against the six deliverables.

The ARM build runs under qemu-arm-static, the Windows builds under Wine through the project's
pipe launcher, so that each engine meets real pipes as it would under a GUI.

Session script, one step a line (blank lines and lines starting with # are skipped):
    send TEXT         write TEXT and a newline to the engine; {N*C} in TEXT stands for the
                      character C repeated N times (for long lines), and \r a carriage return
    sendraw TEXT      write TEXT as send does, but without the newline (a line in pieces)
    sleep SECONDS     wait so long, sending nothing; the engine's output is still collected
    expect TEXT       the next output line must be exactly TEXT
    match REGEX       the next output line must match REGEX as a whole
    lines N REGEX     the next N output lines must each match REGEX
    until REGEX       skip output lines until one matches REGEX
    already REGEX     skip output lines already received until one matches REGEX, without
                      waiting for more: fails when none of them does
    result            read lines through "bestmove" and check what a controller relies on:
                      each block of "info multipv" lines (from "multipv 1" on) lists distinct
                      first moves; the last block's first line begins with the "bestmove" move
                      and its second move is the ponder move; every line with time, nodes and
                      nps has nps = nodes / time (0 when the time is 0)
    close             close the engine's standard input (end of input)
    exit STATUS       the engine must end with STATUS and write nothing more
    exit STATUS info  the same, but "info" lines still in flight may come first (a search that
                      "quit" ends): anything else, a "bestmove" above all, fails
    timeout SECONDS   time allowed for each later step (default 20)
    only REGEX        run this session only for the deliverables whose name matches REGEX
A trailing blank in TEXT or REGEX is easy to lose in an editor: write it as [ ] in a REGEX.
"""
import argparse
import concurrent.futures
import os
import pathlib
import queue
import re
import subprocess
import sys
import threading
import time

DELIVERABLES = [
    "engine-linux-arm",
    "engine-win64",
    "engine-win32-1t",
    "engine-win32-2t",
    "engine-win32-4t",
    "engine-win32-crt",
]


class SessionFailure(Exception):
    pass


def engine_program(name, dist):
    if name == "engine-linux-arm":
        return (dist / name / name).resolve()
    return (dist / name / (name + ".exe")).resolve()


def engine_command(name, program, launcher):
    if name == "engine-linux-arm":
        return ["qemu-arm-static", str(program)]
    # Wine maps the Unix root to drive Z:.
    return ["wine", str(launcher), "Z:" + str(program).replace("/", "\\")]


def parse_script(path):
    """The session's steps, and the pattern of the deliverables it is meant for."""
    steps = []
    targets = ".*"
    for number, raw in enumerate(path.read_text().split("\n"), 1):
        if raw.strip() == "" or raw.lstrip().startswith("#"):
            continue
        word, _, rest = raw.partition(" ")
        known = ("send", "sendraw", "sleep", "expect", "match", "lines", "until", "already",
                 "result", "close", "exit", "timeout")
        if word == "only":
            targets = rest
        elif word in known:
            steps.append((number, word, rest))
        else:
            raise SystemExit(f"{path}:{number}: unknown step {word!r}")
    return targets, steps


class Engine:
    def __init__(self, command, windows):
        self.windows = windows
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
        )
        self.lines = queue.Queue()
        self.transcript = []
        self.errors = []
        threading.Thread(target=self._read_output, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()

    def _read_output(self):
        for raw in self.process.stdout:
            text = raw.decode("utf-8", "replace").removesuffix("\n")
            # A Windows C run time in text mode ends each line with CR LF.
            if self.windows:
                text = text.removesuffix("\r")
            self.lines.put(text)
        self.lines.put(None)

    def _read_errors(self):
        for raw in self.process.stderr:
            self.errors.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def send(self, text, end="\n"):
        text = re.sub(r"\{(\d+)\*(.)\}", lambda m: m.group(2) * int(m.group(1)), text)
        text = text.replace("\\r", "\r")
        shown = text if len(text) <= 120 else text[:120] + "..."
        self.transcript.append("> " + shown + ("" if end else " (no newline)"))
        try:
            self.process.stdin.write((text + end).encode())
            self.process.stdin.flush()
        except (BrokenPipeError, OSError) as error:
            raise SessionFailure(f"cannot send {text!r}: {error}")

    def close(self):
        self.transcript.append("> (end of input)")
        try:
            self.process.stdin.close()
        except (BrokenPipeError, OSError):
            pass

    def next_line(self, deadline, wanted):
        try:
            line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            raise SessionFailure(f"timed out waiting for {wanted}")
        if line is None:
            self.lines.put(None)
            try:
                ended = f" (exit status {self.process.wait(timeout=5)})"
            except subprocess.TimeoutExpired:
                ended = ""
            raise SessionFailure(f"output ended{ended} while waiting for {wanted}")
        self.transcript.append("< " + (line if len(line) <= 120 else line[:120] + "..."))
        return line

    def already(self, pattern):
        """Skips the lines received so far up to the first that matches; never waits."""
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                raise SessionFailure(f"no line matching {pattern!r} had arrived")
            if line is None:
                self.lines.put(None)
                raise SessionFailure(f"output ended before a line matching {pattern!r}")
            self.transcript.append("< " + (line if len(line) <= 120 else line[:120] + "..."))
            if re.fullmatch(pattern, line):
                return

    def finish(self, deadline):
        try:
            return self.process.wait(timeout=max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise SessionFailure("timed out waiting for the engine to end")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def field(words, name):
    """The number after the word NAME in a line's words, or None."""
    if name in words[:-1]:
        return int(words[words.index(name) + 1])
    return None


def check_result(lines):
    """The checks of the result step over one search's lines, the last being "bestmove"."""
    blocks = []
    for line in lines:
        words = line.split()
        if len(words) > 2 and words[:2] == ["info", "multipv"]:
            if words[2] == "1" or not blocks:
                blocks.append([])
            blocks[-1].append(words[words.index("pv") + 1:] if "pv" in words else [])
        nps = field(words, "nps")
        if nps is not None:
            time_ms, nodes = field(words, "time"), field(words, "nodes")
            expected = round(nodes * 1000 / time_ms) if time_ms else 0
            if abs(nps - expected) > 1:
                raise SessionFailure(f"nps is not nodes / time: {line!r}")
    for block in blocks:
        firsts = [moves[0] for moves in block if moves]
        if len(firsts) != len(block) or len(set(firsts)) != len(firsts):
            raise SessionFailure(f"a block of lines shows a first move twice, or none: {block}")
    if not blocks:
        raise SessionFailure("no info multipv line before bestmove")
    shown = blocks[-1][0]
    played = lines[-1].split()
    wanted = ["bestmove", shown[0]] + (["ponder", shown[1]] if len(shown) > 1 else [])
    if played != wanted:
        raise SessionFailure(f"{lines[-1]!r} does not follow the last line shown first, "
                             f"which begins {' '.join(shown[:2])!r}")


def run_session(command, windows, steps):
    engine = Engine(command, windows)
    step_seconds = 20.0
    try:
        for number, word, rest in steps:
            deadline = time.monotonic() + step_seconds
            shown = rest if len(rest) <= 80 else rest[:80] + "..."
            where = f"step at line {number} ({word} {shown})".rstrip()
            try:
                if word == "timeout":
                    step_seconds = float(rest)
                elif word == "send":
                    engine.send(rest)
                elif word == "sendraw":
                    engine.send(rest, end="")
                elif word == "sleep":
                    time.sleep(float(rest))
                elif word == "already":
                    engine.already(rest)
                elif word == "result":
                    lines = [engine.next_line(deadline, "a bestmove")]
                    while not lines[-1].startswith("bestmove"):
                        lines.append(engine.next_line(deadline, "a bestmove"))
                    check_result(lines)
                elif word == "close":
                    engine.close()
                elif word == "expect":
                    line = engine.next_line(deadline, repr(rest))
                    if line != rest:
                        raise SessionFailure(f"expected {rest!r}, got {line!r}")
                elif word == "match":
                    line = engine.next_line(deadline, f"a line matching {rest!r}")
                    if not re.fullmatch(rest, line):
                        raise SessionFailure(f"expected a line matching {rest!r}, got {line!r}")
                elif word == "lines":
                    count, _, pattern = rest.partition(" ")
                    for index in range(int(count)):
                        line = engine.next_line(deadline, f"line {index + 1} of {count}")
                        if not re.fullmatch(pattern, line):
                            raise SessionFailure(
                                f"line {index + 1} of {count}: expected a line matching "
                                f"{pattern!r}, got {line!r}"
                            )
                elif word == "until":
                    while not re.fullmatch(rest, engine.next_line(deadline, repr(rest))):
                        pass
                elif word == "exit":
                    expected_status, _, allowed = rest.partition(" ")
                    status = engine.finish(deadline)
                    # The reader drains what is left once the process has ended.
                    leftover = []
                    while True:
                        try:
                            line = engine.lines.get(timeout=10)
                        except queue.Empty:
                            raise SessionFailure("output still open after the engine ended")
                        if line is None:
                            break
                        leftover.append(line)
                        engine.transcript.append("< " + line)
                    if status != int(expected_status):
                        raise SessionFailure(f"exit status {status}, expected {expected_status}")
                    if allowed == "info":
                        leftover = [line for line in leftover if not line.startswith("info ")]
                    if leftover:
                        raise SessionFailure(f"unexpected output before the end: {leftover[:3]}")
            except SessionFailure as failure:
                raise SessionFailure(f"{where}: {failure}")
        return None
    except SessionFailure as failure:
        return failure, engine.transcript, engine.errors
    finally:
        engine.kill()


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", type=pathlib.Path, default=here.parent.parent / "dist")
    parser.add_argument("--launcher", type=pathlib.Path, required=True)
    parser.add_argument("--sessions", type=pathlib.Path, default=here)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("deliverables", nargs="*", default=DELIVERABLES)
    arguments = parser.parse_args()

    scripts = sorted(arguments.sessions.glob("*.session"))
    if not scripts:
        raise SystemExit(f"no *.session scripts in {arguments.sessions}")
    sessions = {script.stem: parse_script(script) for script in scripts}

    def check(name):
        windows = name != "engine-linux-arm"
        program = engine_program(name, arguments.dist)
        if not program.exists():
            return name, [("-", f"missing program {program}", [], [])], 0, 0.0
        command = engine_command(name, program, arguments.launcher.resolve())
        started = time.monotonic()
        failures = []
        count = 0
        for session, (targets, steps) in sessions.items():
            if not re.fullmatch(targets, name):
                continue
            count += 1
            outcome = run_session(command, windows, steps)
            # Wine now and then fails to create the engine's process at all (the launcher's
            # CreateProcess error, before the engine has run): that is the emulator, not the
            # engine, so such a start is tried again, twice at most.
            for _ in range(2):
                if outcome is None or not any("CreateProcess failed" in line for line in outcome[2]):
                    break
                outcome = run_session(command, windows, steps)
            if outcome is not None:
                failures.append((session, *outcome))
        return name, failures, count, time.monotonic() - started

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
        for name, failures, count, seconds in pool.map(check, arguments.deliverables):
            if not failures:
                print(f"PASS {name} ({count} sessions, {seconds:.1f} s)", flush=True)
                continue
            failed.append(name)
            for session, failure, transcript, errors in failures:
                print(f"FAIL {name} session {session}: {failure}", flush=True)
                for line in transcript[-12:]:
                    print(f"    {line}")
                for line in errors[-5:]:
                    print(f"    stderr: {line}")
    if failed:
        print(f"session tests FAILED for: {' '.join(failed)}")
        return 1
    print(f"session tests passed for all {len(arguments.deliverables)} deliverables")
    return 0


if __name__ == "__main__":
    sys.exit(main())
