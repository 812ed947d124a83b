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
    if "log" in document:
        with open(document["log"], "a", encoding="utf-8") as file:
            file.write(line + "\n")


def plan(arguments):
    parts, *options, path = arguments
    document = read_document(path)
    log(document, "plan")
    if "plan_usage" in document:
        print(f"tavren-convert: {document['plan_usage']}\n"
              "Try 'tavren-convert --help' for more information.", file=sys.stderr)
        sys.exit(2)
    if options != document.get("plan_options", []):
        fail(f"the double expected the options {document.get('plan_options')}, not {options}")
    sys.stderr.write(document.get("plan_stderr", "").format(file=path))
    if document.get("plan_exit", 0) != 0:
        sys.exit(document["plan_exit"])
    if "plan_text" in document:
        sys.stdout.write(document["plan_text"])
        return
    numbered = [{"part": k + 1} for k in range(len(document["parts"]))]
    json.dump({"asked": int(parts), "parts": numbered, **identity(path)}, sys.stdout)
    print()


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
