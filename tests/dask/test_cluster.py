# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
"""tavren-dask on a scheduler and three workers on 127.0.0.1, with the real tavren-convert:
a generated map dump in 32 parts, byte for byte what one machine prints, also when a worker is
killed mid-run, and a broken dump's answer and message.
  python3 test_cluster.py DRIVER TAVREN-CONVERT DOCUMENT-BYTES
Exits 77 (skipped) while tavren-convert has no --plan."""
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# The shared module is imported from the source tree, which the tests leave as they found it.
sys.dont_write_bytecode = True
from dask_testing import Cluster, children, is_alive, joined_parts, part_files

DRIVER = CONVERT = None
DOCUMENT_BYTES = 0
SKIPPED = 77
WORKERS = 3
PARTS = 32
BROKEN_DOCUMENT_BYTES = 4_000_000
BROKEN_PARTS = 8
RUN_SECONDS = 240
# 512-byte blocks, far below a part of the dump's lines.
FILE_SIZE_LIMIT_BLOCKS = 64
KILL_POLL_SECONDS = 0.002
ANY_PART_AFTER_POLLS = 50
NODES_PER_WAY = 8
TAGGED_NODE_EVERY = 5
KEYS = ["highway", "name", "surface", "building", "amenity", "source", "oneway", "ref"]


def write_map_dump(path, size, broken_at=None):
    """An OpenStreetMap-like dump: <osm> with many small <node> and <way> items. With
    broken_at, the first way after that many bytes has a mismatched end tag."""
    numbers = random.Random(size)

    def tags(count):
        return "".join(f'    <tag k="{numbers.choice(KEYS)}" v="v{numbers.randrange(10**6)}"/>\n'
                       for _ in range(count))

    with open(path, "w", encoding="utf-8") as file:
        written = file.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                             '<osm version="0.6" generator="test_cluster">\n'
                             '  <bounds minlat="-90" minlon="-180" maxlat="90" maxlon="180"/>\n')
        nodes = ways = 0
        while written < size:
            block = []
            for _ in range(NODES_PER_WAY):
                nodes += 1
                node = (f'  <node id="{nodes}" lat="{numbers.uniform(-90, 90):.7f}"'
                        f' lon="{numbers.uniform(-180, 180):.7f}"')
                if nodes % TAGGED_NODE_EVERY == 0:
                    block.append(f"{node}>\n{tags(1 + numbers.randrange(3))}  </node>\n")
                else:
                    block.append(node + "/>\n")
            ways += 1
            refs = "".join(f'    <nd ref="{1 + numbers.randrange(nodes)}"/>\n'
                           for _ in range(2 + numbers.randrange(8)))
            end = "</wya>" if broken_at is not None and written >= broken_at else "</way>"
            if end == "</wya>":
                broken_at = None
            block.append(f'  <way id="{ways}">\n{refs}{tags(1 + numbers.randrange(3))}  {end}\n')
            written += file.write("".join(block))
        file.write("</osm>\n")


def bytes_written(pid):
    """The size of the file that a part's command writes its lines to, 0 if none."""
    try:
        return os.stat(f"/proc/{pid}/fd/1").st_size
    except OSError:
        return 0


def one_machine(document, *options):
    return subprocess.run([CONVERT, "--item-depth", "2", *options, os.path.basename(document)],
                          capture_output=True,
                          timeout=RUN_SECONDS, cwd=os.path.dirname(document))


class OnACluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tavren-dask-cluster-")
        cls.document = os.path.join(cls.folder, "map.osm")
        write_map_dump(cls.document, DOCUMENT_BYTES)
        cls.expected = one_machine(cls.document)
        cls.cluster = Cluster(os.path.join(cls.folder, "cluster"), WORKERS)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.stop()
        subprocess.run(["rm", "-rf", "--one-file-system", cls.folder], check=True)

    def start_driver(self, document, outdir, parts, *options, convert=None):
        return subprocess.Popen(
            [sys.executable, DRIVER, "--scheduler", self.cluster.address, "--convert",
             convert or CONVERT,
             "--parts", str(parts), "--item-depth", "2", *options, os.path.basename(document),
             outdir],
            cwd=os.path.dirname(document), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)

    def finish(self, driver):
        try:
            output, errors = driver.communicate(timeout=RUN_SECONDS)
        finally:
            if driver.poll() is None:
                driver.kill()
        return driver.returncode, output, errors.decode(errors="replace")

    def assertWholeAnswer(self, outdir):
        self.assertEqual(part_files(outdir), [f"part-{k:05d}.jsonl" for k in range(1, PARTS + 1)])
        # Compared as bytes without printing 200 MB when they differ.
        joined = joined_parts(outdir)
        self.assertEqual(len(joined), len(self.expected.stdout))
        self.assertTrue(joined == self.expected.stdout, "the parts differ from one machine's lines")
        self.assertTrue(os.path.exists(os.path.join(outdir, "_SUCCESS")))

    def recording_convert(self):
        """A tavren-convert that logs each call's arguments, and keeps the plan that a join
        prints, so that a test sees which way the plan was made."""
        log = os.path.join(self.folder, "calls.log")
        joined = os.path.join(self.folder, "joined-plan.json")
        wrapper = os.path.join(self.folder, "recording-convert")
        with open(wrapper, "w", encoding="utf-8") as file:
            file.write(f"""#!/bin/sh
printf '%s\\n' "$*" >> '{log}'
case " $* " in
*" --plan-seal "*) ;;
*" --plan-ranges "*)
    '{CONVERT}' "$@" > '{joined}'
    status=$?
    cat '{joined}'
    exit $status ;;
esac
exec '{CONVERT}' "$@"
""")
        os.chmod(wrapper, 0o755)
        return wrapper, log, joined

    def test_1_the_parts_are_one_machines_lines(self):
        self.assertEqual(self.expected.returncode, 0, self.expected.stderr)
        outdir = os.path.join(self.folder, "whole")
        wrapper, log, joined = self.recording_convert()
        status, output, errors = self.finish(
            self.start_driver(self.document, outdir, PARTS, convert=wrapper))
        self.assertEqual(status, 0, errors + self.cluster.log())
        self.assertEqual((output, errors), (b"", ""))
        self.assertWholeAnswer(outdir)
        # The plan was made on the workers, a range and a seal each, and joined into the bytes
        # that --plan writes; --plan alone never ran.
        with open(log, encoding="utf-8") as file:
            calls = file.read().splitlines()
        self.assertEqual(len([call for call in calls if " --plan-range " in call]), PARTS)
        self.assertEqual(len([call for call in calls if " --plan-seal " in call]), PARTS)
        plans = [call for call in calls if call.startswith("--plan ")]
        self.assertEqual(len(plans), 2 * PARTS + 1, plans)
        self.assertEqual(len([call for call in calls if call.startswith("--part ")]), PARTS)
        plan = subprocess.run([CONVERT, "--plan", str(PARTS), "--item-depth", "2",
                               self.document], capture_output=True, check=True).stdout
        with open(joined, "rb") as file:
            self.assertEqual(file.read(), plan)

    def test_2_a_worker_killed_mid_part_loses_and_doubles_no_line(self):
        outdir = os.path.join(self.folder, "killed")
        driver = self.start_driver(self.document, outdir, PARTS)
        killed = None
        running_seen = 0
        deadline = time.monotonic() + RUN_SECONDS
        while killed is None and driver.poll() is None and time.monotonic() < deadline:
            running = [(worker, bytes_written(pid)) for worker in self.cluster.workers
                       if worker.poll() is None
                       for pid, command in children(worker.pid) if "--part" in command]
            running_seen += bool(running)
            # Best a part that has written lines already, which the retry must not double;
            # parts are short, so after a while any running part will do.
            chosen = [worker for worker, written in running
                      if written or running_seen > ANY_PART_AFTER_POLLS]
            if chosen:
                self.assertFalse(os.path.exists(os.path.join(outdir, "_SUCCESS")))
                os.kill(chosen[0].pid, signal.SIGKILL)
                killed = chosen[0]
            time.sleep(KILL_POLL_SECONDS)
        status, output, errors = self.finish(driver)
        self.assertIsNotNone(killed, "no part was seen running on a worker: " + errors)
        self.assertFalse(is_alive(killed.pid))
        self.assertEqual(status, 0, errors + self.cluster.log())
        self.assertWholeAnswer(outdir)

    def test_3_a_broken_dump_keeps_the_lines_before_its_fault(self):
        document = os.path.join(self.folder, "broken.osm")
        write_map_dump(document, BROKEN_DOCUMENT_BYTES, broken_at=BROKEN_DOCUMENT_BYTES // 2)
        expected = one_machine(document)
        self.assertEqual(expected.returncode, 1)
        outdir = os.path.join(self.folder, "broken")
        status, output, errors = self.finish(self.start_driver(document, outdir, BROKEN_PARTS))
        self.assertEqual(status, 1, errors)
        self.assertEqual(errors, expected.stderr.decode())
        self.assertTrue(joined_parts(outdir) == expected.stdout, "the parts differ")
        self.assertLess(len(part_files(outdir)), BROKEN_PARTS)
        self.assertFalse(os.path.exists(os.path.join(outdir, "_SUCCESS")))

    def test_4_lists_are_the_one_machines_lists(self):
        # A way's tags and node references, one or several, each written as a list.
        lists = ["--list", "tag", "--list", "nd"]
        document = os.path.join(self.folder, "listed.osm")
        write_map_dump(document, BROKEN_DOCUMENT_BYTES)
        expected = one_machine(document, *lists)
        self.assertEqual(expected.returncode, 0, expected.stderr)
        self.assertIn(b'"tag":[{', expected.stdout)
        self.assertNotEqual(expected.stdout, one_machine(document).stdout)
        outdir = os.path.join(self.folder, "lists")
        status, output, errors = self.finish(
            self.start_driver(document, outdir, BROKEN_PARTS, *lists))
        self.assertEqual(status, 0, errors + self.cluster.log())
        self.assertEqual((output, errors), (b"", ""))
        self.assertTrue(joined_parts(outdir) == expected.stdout, "the parts differ")
        self.assertTrue(os.path.exists(os.path.join(outdir, "_SUCCESS")))


    def test_4_a_part_over_its_file_size_limit_leaves_no_part_file(self):
        # The limit is the workers' (a local cluster's, started under it): every part's lines
        # outgrow it, and the first part in order tells why the run ended.
        outdir = os.path.join(self.folder, "limited")
        temporary = os.path.join(self.folder, "temporary")
        os.mkdir(temporary)
        limited = subprocess.run(
            ["sh", "-c", f'ulimit -f {FILE_SIZE_LIMIT_BLOCKS} && exec "$@"', "sh",
             sys.executable, DRIVER, "--workers", "2", "--convert", CONVERT, "--parts",
             str(PARTS), "--item-depth", "2", os.path.basename(self.document), outdir],
            cwd=self.folder, stdin=subprocess.DEVNULL, capture_output=True, text=True,
            timeout=RUN_SECONDS, env={**os.environ, "TMPDIR": temporary})
        self.assertEqual(limited.returncode, 2, limited.stderr)
        self.assertRegex(limited.stderr, r"tavren-dask: part 1 ended (by signal"
                         f" {signal.SIGXFSZ.value}|with status 2)" r" on \S+; its lines are not"
                         r" kept\n\Z")
        self.assertEqual(part_files(outdir), [])
        self.assertEqual(os.listdir(outdir), [])
        self.assertEqual(os.listdir(temporary), [])

    def test_5_what_the_plan_refuses_is_told_in_the_drivers_terms(self):
        for options, message in (
                (["--item-depth", "0"], "--item-depth needs a number from 1 to"),
                (["--item-path", "osm"], "--item-path needs a path from the root")):
            with self.subTest(options=options):
                done = subprocess.run(
                    [sys.executable, DRIVER, "--workers", "1", "--convert", CONVERT,
                     "--parts", "2", *options, self.document, os.path.join(self.folder, "no")],
                    stdin=subprocess.DEVNULL, capture_output=True, text=True,
                    timeout=RUN_SECONDS)
                self.assertEqual(done.returncode, 2)
                self.assertRegex(done.stderr, "^tavren-dask: " + re.escape(message)
                                 + r"[^\n]*\nTry 'tavren-dask --help' for more information\.\n$")
                self.assertFalse(os.path.exists(os.path.join(self.folder, "no")))

    def test_6_the_parts_limit_is_the_plans(self):
        plan_help = " ".join(subprocess.run([CONVERT, "--help"], capture_output=True,
                                            text=True).stdout.split())
        driver_help = " ".join(subprocess.run([sys.executable, DRIVER, "--help"],
                                              capture_output=True, text=True).stdout.split())
        limit = re.search(r"into N parts \(1 to (\d+)\)", plan_help)[1]
        self.assertIn(f"Cut FILE into N parts (1 to {limit})", driver_help)


if __name__ == "__main__":
    # The runs start in the document's folder.
    DRIVER, CONVERT = (os.path.abspath(path) for path in sys.argv[1:3])
    DOCUMENT_BYTES = int(sys.argv[3])
    help_text = subprocess.run([CONVERT, "--help"], capture_output=True, text=True).stdout
    if "--plan" not in help_text:
        print(f"skipped: {CONVERT} has no --plan yet, which tavren-dask runs")
        sys.exit(SKIPPED)
    try:
        import distributed
    except ImportError:
        sys.exit("Dask's distributed module is missing: scripts/install-packages dask")
    print(f"Dask's distributed {distributed.__version__}")
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
