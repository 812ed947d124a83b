#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
"""A test double of tavren-convert's --plan and --part, for tavren-dask's tests.

Its document is a JSON description of what each part prints, not XML:
  {"plan_options": ["--item-depth", "2"],       the options --plan must be given
   "part_options": ["--list", "a"],             those --part must be given before FILE
   "plan_exit": 0, "plan_stderr": "", "plan_text": null,
   "parts": [{"lines": ["{\"a\":1}"], "exit": 0, "stderr": "{file}:1:2: error: ...",
              "sleep": 0, "hang_once": "/tmp/marker"}, ...]}
A part with "environment": [NAME, ...] prints one more line, a JSON object of those variables
values in its environment (null for one unset); one with "parent": true prints one more
line, {"parent": PID}, the process that ran it (its worker). A part with hang_once, run
while that file is absent, prints the first half of its lines, writes the file ({"pid": ...,
"ppid": ...}) and sleeps, so that a test can kill its worker; run again, it prints all its
lines. A part with "signal": N prints the first half of its
lines and ends by signal N, as a command over its file size limit does (SIGXFSZ). With
"plan_usage": MESSAGE, --plan refuses its options as tavren-convert does, with the hint to
its --help. With "log": PATH, every --plan and --part run appends a line to PATH, "plan" or
"part K". {file} in a message is the FILE the double was given.
"""
import json
import os
import signal
import sys
import time

HANG_SECONDS = 120


def fail(message):
    print(f"tavren-convert: {message}", file=sys.stderr)
    sys.exit(2)


def read_document(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except OSError as error:
        fail(f"cannot read {path}: {error.strerror}")


def identity(path):
    status = os.stat(path)
    return {"size": status.st_size, "mtime": status.st_mtime_ns}


def log(document, line):
    if document.get("log_parents"):
        line += f" by {os.getppid()}"
    if "log" in document:
        with open(document["log"], "a", encoding="utf-8") as file:
            file.write(line + "\n")


def take_option(options, name):
    """The value of option `name` in `options`, removed from them, or None."""
    if name not in options:
        return None
    at = options.index(name)
    value = options[at + 1]
    del options[at:at + 2]
    return value


def read_lines(path):
    with open(path, encoding="utf-8") as file:
        return [json.loads(line) for line in file.read().splitlines()]


def ranges_of(lines, path):
    """The range lines that begin `lines`, checked to be ranges 1 to R of `path` in order."""
    ranges = [line for line in lines if "range" in line]
    if not ranges or lines[:len(ranges)] != ranges:
        fail("the double expected the ranges' summaries first")
    for number, line in enumerate(ranges, start=1):
        if line["range"] != number or line["ranges"] != len(ranges):
            fail(f"the double expected range {number} of {len(ranges)}, not {line}")
        if {key: line[key] for key in ("size", "mtime")} != identity(path):
            fail(f"the ranges are not of {path} as it is now")
    return ranges


def range_step(document, parts, path, range_option, ranges_path, seal):
    if range_option is not None:
        number, count = (int(value) for value in range_option.split("/"))
        log(document, f"range {number}/{count}")
        if document.get("range_exit", 0) != 0:
            sys.exit(document["range_exit"])
        json.dump({"range": number, "ranges": count, **identity(path)}, sys.stdout)
        print()
        return
    lines = read_lines(ranges_path)
    ranges = ranges_of(lines, path)
    if seal is not None:
        log(document, f"seal {seal}")
        if document.get("seal_exit", 0) != 0:
            sys.exit(document["seal_exit"])
        json.dump({"seal": int(seal), **identity(path)}, sys.stdout)
        print()
        return
    log(document, "join")
    sys.stderr.write(document.get("join_stderr", "").format(file=path))
    if document.get("join_exit", 0) != 0:
        sys.exit(document["join_exit"])
    seals = lines[len(ranges):]
    if [line.get("seal") for line in seals] != list(range(1, int(parts) + 1)):
        fail(f"the double expected the seals of parts 1 to {parts}, not {seals}")
    write_plan(document, parts, path)


def write_plan(document, parts, path):
    if "plan_text" in document:
        sys.stdout.write(document["plan_text"])
        return
    numbered = [{"part": k + 1} for k in range(len(document["parts"]))]
    json.dump({"asked": int(parts), "parts": numbered, **identity(path)}, sys.stdout)
    print()


def plan(arguments):
    parts, *options, path = arguments
    document = read_document(path)
    range_option = take_option(options, "--plan-range")
    ranges_path = take_option(options, "--plan-ranges")
    seal = take_option(options, "--plan-seal")
    on_ranges = range_option is not None or ranges_path is not None
    if not on_ranges:
        log(document, "plan")
    if "plan_usage" in document:
        print(f"tavren-convert: {document['plan_usage']}\n"
              "Try 'tavren-convert --help' for more information.", file=sys.stderr)
        sys.exit(2)
    if options != document.get("plan_options", []):
        fail(f"the double expected the options {document.get('plan_options')}, not {options}")
    if on_ranges:
        if document.get("plan_exit", 0) != 0:
            sys.exit(document["plan_exit"])
        range_step(document, parts, path, range_option, ranges_path, seal)
        return
    sys.stderr.write(document.get("plan_stderr", "").format(file=path))
    if document.get("plan_exit", 0) != 0:
        sys.exit(document["plan_exit"])
    write_plan(document, parts, path)


def part(arguments):
    if len(arguments) < 4 or arguments[1] != "--plan":
        fail(f"the double expected K --plan PLANFILE FILE, not {arguments}")
    number, _, plan_path, *options, path = arguments
    expected = read_document(path).get("part_options", [])
    if options != expected:
        fail(f"the double expected the part options {expected}, not {options}")
    with open(plan_path, encoding="utf-8") as file:
        made = json.load(file)
    if {key: made[key] for key in ("size", "mtime")} != identity(path):
        fail(f"the plan is not for {path} as it is now")
    document = read_document(path)
    log(document, f"part {number}")
    entry = document["parts"][int(number) - 1]
    time.sleep(entry.get("sleep", 0))
    lines = entry.get("lines", [])
    if "signal" in entry:
        for line in lines[: len(lines) // 2]:
            print(line, flush=True)
        if entry["signal"] != signal.SIGKILL:
            signal.signal(entry["signal"], signal.SIG_DFL)
        os.kill(os.getpid(), entry["signal"])
    marker = entry.get("hang_once")
    if marker and not os.path.exists(marker):
        for line in lines[: len(lines) // 2]:
            print(line, flush=True)
        with open(marker + ".new", "w", encoding="utf-8") as file:
            json.dump({"pid": os.getpid(), "ppid": os.getppid()}, file)
        os.rename(marker + ".new", marker)
        time.sleep(HANG_SECONDS)
        sys.exit(3)
    for line in lines:
        print(line)
    if entry.get("parent"):
        print(json.dumps({"parent": os.getppid()}))
    if "environment" in entry:
        print(json.dumps({name: os.environ.get(name) for name in entry["environment"]}))
    sys.stdout.flush()
    sys.stderr.write(entry.get("stderr", "").format(file=path))
    sys.exit(entry.get("exit", 0))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--plan":
        plan(sys.argv[2:])
    elif len(sys.argv) > 2 and sys.argv[1] == "--part":
        part(sys.argv[2:])
    else:
        fail(f"the double takes --plan or --part, not {sys.argv[1:]}")
