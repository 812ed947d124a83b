# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
"""What tavren-dask's tests share: running the driver, and a Dask cluster on 127.0.0.1."""
import json
import os
import signal
import subprocess
import sys
import time

STARTUP_SECONDS = 60
STOP_SECONDS = 30
POLL_SECONDS = 0.01
# A scheduler or worker whose test died without stopping it ends itself after this long.
ORPHAN_SECONDS = 600


def run_driver(driver, *arguments, cwd=None, timeout=STARTUP_SECONDS * 3, environment=None,
               prefix=()):
    """Runs the driver; prefix is a command that starts it (taskset, a namespace of its own)."""
    return subprocess.run(
        [*prefix, sys.executable, driver, *arguments],
        cwd=cwd,
        env=environment,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        text=True,
        timeout=timeout,
    )


def wait_for(condition, what, seconds=STARTUP_SECONDS):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {what} within {seconds} s")
        time.sleep(POLL_SECONDS)


def is_alive(pid):
    """True while pid runs and is no zombie."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as command:
                arguments = command.read().decode(errors="replace").split("\0")
        except OSError:
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append((int(entry), arguments))
    return found


def session_members(session):
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session and fields[0] != "Z":
            members.append(int(entry))
    return members


class Cluster:
    """A scheduler and workers of one thread each, without nannies, so that a killed worker
    stays dead; worker_prefix is a command that starts each worker (in a namespace of its own,
    say). Use it in a with statement: every process is stopped on the way out."""

    def __init__(self, folder, workers, worker_prefix=()):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.workers = []
        self.processes = []
        scheduler_file = os.path.join(folder, "scheduler.json")
        self._start(
            "scheduler",
            ["-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
             "--no-dashboard", "--scheduler-file", scheduler_file,
             "--idle-timeout", f"{ORPHAN_SECONDS}s"],
        )
        wait_for(lambda: os.path.exists(scheduler_file), "scheduler file")
        wait_for(lambda: self._read_address(scheduler_file), "scheduler address")
        for number in range(workers):
            self.workers.append(self._start(
                f"worker-{number}",
                ["-m", "distributed.cli.dask_worker", self.address, "--host", "127.0.0.1",
                 "--nthreads", "1", "--no-nanny", "--no-dashboard",
                 "--local-directory", os.path.join(folder, f"worker-{number}"),
                 "--death-timeout", str(ORPHAN_SECONDS), "--lifetime", f"{ORPHAN_SECONDS}s"],
                worker_prefix,
            ))
        import warnings

        # Tornado's warnings about Dask's use of its loop are no concern of the tests.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        from distributed import Client

        with Client(self.address, timeout=STARTUP_SECONDS) as client:
            client.wait_for_workers(workers, timeout=STARTUP_SECONDS)

    def _read_address(self, scheduler_file):
        try:
            with open(scheduler_file, encoding="utf-8") as file:
                self.address = json.load(file)["address"]
            return True
        except (OSError, ValueError, KeyError):
            return False

    def _start(self, name, arguments, prefix=()):
        log = open(os.path.join(self.folder, f"{name}.log"), "wb")
        process = subprocess.Popen(
            [*prefix, sys.executable, *arguments], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True,
        )
        log.close()
        self.processes.append(process)
        return process

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(STOP_SECONDS)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def log(self):
        """The cluster's logs, for a failing test's message."""
        text = ""
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), errors="replace") as file:
                    text += f"--- {name}\n{file.read()[-4000:]}"
        return text


def part_files(outdir):
    return sorted(name for name in os.listdir(outdir) if name.startswith("part-"))


def joined_parts(outdir):
    data = b""
    for name in part_files(outdir):
        with open(os.path.join(outdir, name), "rb") as file:
            data += file.read()
    return data
