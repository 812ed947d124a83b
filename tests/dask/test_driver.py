# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
"""tavren-dask's own logic, against a test double of tavren-convert's --plan and --part.
  python3 test_driver.py DRIVER DOUBLE [unittest arguments, such as a class name]"""
import glob
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

# The shared module is imported from the source tree, which the tests leave as they found it.
sys.dont_write_bytecode = True
from dask_testing import (STOP_SECONDS, Cluster, is_alive, joined_parts, part_files,
                          run_driver, session_members, wait_for)

DRIVER = DOUBLE = None
LOCAL_WORKERS = "2"
SKIPPED = 77
DEPTH_OPTIONS = ["--item-depth", "2"]


def lines_of(part, count):
    return [json.dumps({"item": f"{part}.{line}"}, separators=(",", ":")) for line in range(count)]


def expected_text(parts):
    return "".join(line + "\n" for part in parts for line in part.get("lines", []))


class DriverTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tavren-dask-test-")
        self.outdir = os.path.join(self.folder, "out")
        # The runs' temporary files go here, where a test sees what a run leaves behind.
        self.temporary = os.path.join(self.folder, "temporary")
        os.mkdir(self.temporary)
        self.environment = {**os.environ, "TMPDIR": self.temporary}
        # The double's record of the plans and parts it ran.
        self.log = os.path.join(self.folder, "runs.log")

    def tearDown(self):
        subprocess.run(["rm", "-rf", "--one-file-system", self.folder], check=True)

    def write_document(self, parts, **rest):
        # Named relative to the folder, as a user would name it, so that the messages show it.
        with open(os.path.join(self.folder, "doc.json"), "w", encoding="utf-8") as file:
            json.dump({"plan_options": DEPTH_OPTIONS, "parts": parts, **rest}, file)
        return "doc.json"

    def convert(self, *options, parts="8", cluster=("--workers", LOCAL_WORKERS)):
        return run_driver(DRIVER, *cluster, "--convert", DOUBLE, "--parts", parts,
                          *DEPTH_OPTIONS, *options, "doc.json", "out", cwd=self.folder,
                          environment=self.environment)

    def read_part(self, number):
        with open(os.path.join(self.outdir, f"part-{number:05d}.jsonl"), encoding="utf-8") as file:
            return file.read()

    def assertNoRunLeft(self):
        self.assertEqual([name for name in os.listdir(self.outdir) if name.startswith(".")], [])
        self.assertEqual(os.listdir(self.temporary), [])

    def runs(self):
        """What the double ran, in order: "plan", "part K"."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as file:
            return file.read().splitlines()


class PartsInOrder(DriverTest):
    def test_every_part_in_its_file_in_order_then_the_marker(self):
        # The first part is the slowest, so it finishes last: the files still follow the plan.
        parts = [{"lines": lines_of(1, 3), "sleep": 2}, {"lines": lines_of(2, 1)},
                 {"lines": []}, {"lines": lines_of(4, 5)}, {"lines": lines_of(5, 2)}]
        self.write_document(parts)
        done = self.convert()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assertEqual(done.stdout, "")
        # Eight parts were asked for; the plan made five, and five are written.
        self.assertEqual(part_files(self.outdir), [f"part-{k:05d}.jsonl" for k in range(1, 6)])
        for number, part in enumerate(parts, start=1):
            self.assertEqual(self.read_part(number), expected_text([part]), f"part {number}")
        self.assertEqual(os.path.getsize(os.path.join(self.outdir, "_SUCCESS")), 0)
        self.assertNoRunLeft()

    def test_options_reach_the_plan(self):
        for options in (["--item-depth", "3"], ["--item-path", "/osm/*"]):
            with self.subTest(options=options):
                parts = [{"lines": lines_of(1, 2)}, {"lines": lines_of(2, 2)}]
                self.write_document(parts, plan_options=options)
                done = run_driver(DRIVER, "--workers", LOCAL_WORKERS, "--convert", DOUBLE,
                                  "--parts", "2", *options, "doc.json", "out", cwd=self.folder)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))

    def test_lists_reach_the_plan_and_every_part(self):
        lists = ["--list", "b", "--list", "a", "--list", "b"]
        parts = [{"lines": lines_of(1, 2)}, {"lines": lines_of(2, 1)}]
        self.write_document(parts, plan_options=DEPTH_OPTIONS + lists, part_options=lists)
        done = self.convert(*lists, parts="2")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))

    def test_parts_run_in_the_workers_environment_without_what_dask_sets_for_python(self):
        # A local cluster's nannies give their workers Dask's settings for Python, among them
        # one that makes glibc hand memory back on nearly every free; the user's own stay.
        names = ["MALLOC_TRIM_THRESHOLD_", "OMP_NUM_THREADS", "TAVREN_TEST_SETTING"]
        self.write_document([{"lines": [], "environment": names}])
        done = run_driver(DRIVER, "--workers", "1", "--convert", DOUBLE, "--parts", "1",
                          *DEPTH_OPTIONS, "doc.json", "out", cwd=self.folder,
                          environment={**os.environ, "TAVREN_TEST_SETTING": "kept"})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(json.loads(self.read_part(1)), {
            "MALLOC_TRIM_THRESHOLD_": os.environ.get("MALLOC_TRIM_THRESHOLD_"),
            "OMP_NUM_THREADS": os.environ.get("OMP_NUM_THREADS"),
            "TAVREN_TEST_SETTING": "kept"})


    def test_a_local_cluster_works_in_a_folder_of_its_own_and_leaves_nothing(self):
        # Runs side by side must not share Dask's default work space, where each one's workers
        # clean up the others' folders and log their failures into the run's messages.
        temporary = os.path.join(self.folder, "tmp")
        os.mkdir(temporary)
        self.write_document([{"lines": lines_of(1, 2)}, {"lines": lines_of(2, 2)}])
        done = run_driver(DRIVER, "--workers", LOCAL_WORKERS, "--convert", DOUBLE, "--parts", "2",
                          *DEPTH_OPTIONS, "doc.json", "out", cwd=self.folder,
                          environment={**os.environ, "TMPDIR": temporary})
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(os.listdir(temporary), [])


    def test_a_local_cluster_has_a_worker_for_each_cpu_it_may_run_on(self):
        # Under taskset or a container's cpuset the machine has more cores than the run may use.
        cpus = sorted(os.sched_getaffinity(0))
        if not shutil.which("taskset") or len(cpus) < 3:
            self.skipTest("needs taskset and 3 CPUs")
        taskset = ["taskset", "-c", ",".join(str(cpu) for cpu in cpus[:3])]
        # (parts, workers that run them): no more workers than CPUs, nor than parts.
        for count, workers in ((6, 3), (2, 2)):
            with self.subTest(parts=count):
                self.write_document([{"lines": [], "parent": True, "sleep": 1}] * count)
                done = run_driver(DRIVER, "--convert", DOUBLE, "--parts", str(count),
                                  *DEPTH_OPTIONS, "doc.json", "out", cwd=self.folder,
                                  environment=self.environment, prefix=taskset)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                parents = {json.loads(self.read_part(k))["parent"] for k in range(1, count + 1)}
                self.assertEqual(len(parents), workers)
                self.assertNoRunLeft()


class PlanRoutes(DriverTest):
    def steps(self):
        """What the double ran, each step's name and the process that ran it."""
        return [line.rsplit(" by ", 1) for line in self.runs()]

    def test_the_plan_is_made_on_the_workers_and_joined_here(self):
        parts = [{"lines": lines_of(1, 2)}, {"lines": []}, {"lines": lines_of(3, 1)}]
        self.write_document(parts, log=self.log, log_parents=True)
        done = self.convert(parts="3")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))
        steps = self.steps()
        names = [name for name, _ in steps]
        # Every range before any seal, every seal before the join, the join before any part;
        # no plan of the whole file on this machine.
        self.assertEqual(sorted(names[:3]), ["range 1/3", "range 2/3", "range 3/3"])
        self.assertEqual(sorted(names[3:6]), ["seal 1", "seal 2", "seal 3"])
        self.assertEqual(names[6], "join")
        self.assertEqual(sorted(names[7:]), ["part 1", "part 2", "part 3"])
        # The join runs here, the ranges and seals on the workers.
        driver = steps[6][1]
        self.assertNotIn(driver, [parent for _, parent in steps[:6]])
        self.assertNoRunLeft()

    def test_the_plan_falls_back_to_this_machine_where_the_ranges_do_not_give_it(self):
        cases = [
            # A range that the markup scanner declines, a DOCTYPE it does not take, another
            # encoding: the join says the ranges do not join (status 3).
            ({"join_exit": 3, "join_stderr": "tavren-convert: --plan-ranges: the ranges of"
              " {file} do not join into its plan (range 2 declined); --plan alone makes it.\n"},
             ["range 1/3", "range 2/3", "range 3/3", "seal 1", "seal 2", "seal 3", "join",
              "plan"]),
            # Lines that the join refuses, such as those of a file that changed meanwhile.
            ({"join_exit": 2, "join_stderr": "tavren-convert: --plan-ranges: line 2 is not a"
              " line that --plan-range or --plan-seal wrote for this plan (not the next"
              " range).\n"},
             ["range 1/3", "range 2/3", "range 3/3", "seal 1", "seal 2", "seal 3", "join",
              "plan"]),
            ({"range_exit": 2}, ["range 1/3", "range 2/3", "range 3/3", "plan"]),
            ({"seal_exit": 3}, ["range 1/3", "range 2/3", "range 3/3", "seal 1", "seal 2",
                                "seal 3", "plan"]),
        ]
        for failing, expected in cases:
            with self.subTest(failing=failing):
                if os.path.exists(self.log):
                    os.unlink(self.log)
                parts = [{"lines": lines_of(1, 2)}, {"lines": lines_of(2, 1)}]
                self.write_document(parts, log=self.log, **failing)
                done = self.convert(parts="3")
                # The fallback is silent: its plan is the one the ranges would have joined.
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))
                runs = self.runs()
                self.assertEqual(sorted(runs[:-2]), sorted(expected))
                self.assertEqual(runs[len(expected) - 1], "plan")
                self.assertEqual(sorted(runs[-2:]), ["part 1", "part 2"])
                self.assertNoRunLeft()

    def test_one_part_is_planned_on_this_machine(self):
        parts = [{"lines": lines_of(1, 3)}]
        self.write_document(parts, log=self.log)
        done = self.convert(parts="1")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(self.runs(), ["plan", "part 1"])
        self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))


class Faults(DriverTest):
    def test_a_fault_keeps_the_parts_up_to_it(self):
        # The failing part: its lines before the document's fault stay, as on one machine.
        for failing, status in ((1, 1), (3, 1), (5, 1)):
            with self.subTest(failing=failing, status=status):
                parts = [{"lines": lines_of(k, 2)} for k in range(1, 6)]
                parts[failing - 1].update(
                    exit=status, stderr="{file}:7:3: error: Opening and ending tag mismatch.\n")
                self.write_document(parts)
                done = self.convert()
                self.assertEqual(done.returncode, status)
                self.assertEqual(done.stderr,
                                 "doc.json:7:3: error: Opening and ending tag mismatch.\n")
                self.assertEqual(part_files(self.outdir),
                                 [f"part-{k:05d}.jsonl" for k in range(1, failing + 1)])
                self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts[:failing]))
                self.assertFalse(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))
                self.assertNoRunLeft()

    def test_a_part_cut_short_is_not_kept(self):
        # A part that could not run to its end (a full disk, its file size limit) or that a
        # signal ended has written any number of its lines: none of them is the answer.
        rows = {
            "cannot write": (dict(exit=2, stderr="tavren-convert: cannot write output: File too"
                                                 " large\n"),
                             "tavren-convert: cannot write output: File too large\n",
                             "ended with status 2"),
            "file size limit": (dict(signal=signal.SIGXFSZ), "",
                                f"ended by signal {signal.SIGXFSZ.value}"),
            "killed": (dict(signal=signal.SIGKILL), "", f"ended by signal {signal.SIGKILL.value}"),
        }
        for name, (failure, message, how) in rows.items():
            for failing in (1, 3):
                with self.subTest(name, failing=failing):
                    parts = [{"lines": lines_of(k, 4)} for k in range(1, 6)]
                    parts[failing - 1].update(failure)
                    self.write_document(parts)
                    done = self.convert()
                    self.assertEqual(done.returncode, 2)
                    self.assertRegex(done.stderr, "^" + re.escape(message)
                                     + re.escape(f"tavren-dask: part {failing} {how} on ")
                                     + r"\S+; its lines are not kept\n$")
                    self.assertEqual(part_files(self.outdir),
                                     [f"part-{k:05d}.jsonl" for k in range(1, failing)])
                    self.assertEqual(joined_parts(self.outdir).decode(),
                                     expected_text(parts[:failing - 1]))
                    self.assertFalse(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))
                    self.assertNoRunLeft()

    def test_what_cannot_run_ends_with_status_2(self):
        two_parts = [{"lines": lines_of(1, 1)}, {"lines": lines_of(2, 1)}]
        cases = {
            "plan refused": (
                dict(plan_exit=2, plan_stderr="tavren-convert: cannot read {file}: no\n"),
                DOUBLE, "tavren-convert: cannot read doc.json: no\n"),
            "plan without parts": (dict(plan_text='{"size": 3}\n'), DOUBLE,
                                   f"tavren-dask: {DOUBLE} --plan wrote no plan with parts\n"),
            "plan not JSON": (dict(plan_text="parts\n"), DOUBLE,
                              f"tavren-dask: {DOUBLE} --plan wrote no plan with parts\n"),
            "no such command": (
                {}, os.path.join(self.folder, "absent"),
                f"tavren-dask: cannot run {self.folder}/absent: No such file or directory\n"),
            # The plan's usage error is about the options the driver was given, in its terms.
            "plan refuses the items": (
                dict(plan_usage="--item-depth needs a number from 1 to 256, not '2'."), DOUBLE,
                "tavren-dask: --item-depth needs a number from 1 to 256, not '2'.\n"
                "Try 'tavren-dask --help' for more information.\n"),
        }
        for name, (document, convert, message) in cases.items():
            with self.subTest(name):
                self.write_document(two_parts, **document)
                done = run_driver(DRIVER, "--workers", LOCAL_WORKERS, "--convert", convert,
                                  "--parts", "2", *DEPTH_OPTIONS, "doc.json", "out",
                                  cwd=self.folder, environment=self.environment)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr, message)
                # Without a plan there is no run, and OUTDIR is not touched.
                self.assertFalse(os.path.exists(self.outdir))
                self.assertEqual(os.listdir(self.temporary), [])

    def test_a_failed_plan_leaves_the_last_run_as_it_was(self):
        parts = [{"lines": lines_of(1, 1)}, {"lines": lines_of(2, 1)}]
        self.write_document(parts)
        self.assertEqual(self.convert().returncode, 0)
        self.write_document(parts, plan_exit=2, plan_stderr="tavren-convert: no\n")
        done = self.convert()
        self.assertEqual(done.returncode, 2)
        self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))
        self.assertTrue(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))

    def test_an_unreachable_scheduler_ends_with_status_2(self):
        with socket.socket() as unused:
            unused.bind(("127.0.0.1", 0))
            address = "tcp://127.0.0.1:%d" % unused.getsockname()[1]
        self.write_document([{"lines": lines_of(1, 1)}])
        done = run_driver(DRIVER, "--scheduler", address, "--convert", DOUBLE, "--parts", "1",
                          *DEPTH_OPTIONS, "doc.json", "out", cwd=self.folder,
                          environment={**os.environ,
                                       "DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s"})
        self.assertEqual(done.returncode, 2)
        self.assertTrue(done.stderr.startswith("tavren-dask: cannot reach the scheduler: "),
                        done.stderr)
        self.assertEqual(part_files(self.outdir), [])
        self.assertNoRunLeft()

    def test_a_document_that_changed_after_its_plan_is_refused(self):
        parts = [{"lines": lines_of(1, 1)}, {"lines": lines_of(2, 1), "sleep": 3}]
        path = os.path.join(self.folder, self.write_document(parts))
        driver = subprocess.Popen(
            [sys.executable, DRIVER, "--workers", LOCAL_WORKERS, "--convert", DOUBLE,
             "--parts", "2", *DEPTH_OPTIONS, "doc.json", "out"], cwd=self.folder,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        wait_for(lambda: os.path.isdir(self.outdir), "output folder")
        with open(path, "a", encoding="utf-8") as file:
            file.write(" ")
        output, errors = driver.communicate(timeout=120)
        self.assertEqual(driver.returncode, 2, errors)
        self.assertIn("the plan is not for", errors)
        self.assertFalse(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))


class StaleParts(DriverTest):
    def fill_outdir_with_an_earlier_run(self, parts):
        os.makedirs(os.path.join(self.outdir, ".tavren-dask-0123"))
        for number in range(1, parts + 1):
            with open(os.path.join(self.outdir, f"part-{number:05d}.jsonl"), "w") as file:
                file.write('{"earlier":"run"}\n')
        for name in ("_SUCCESS", "notes.txt"):
            open(os.path.join(self.outdir, name), "w").close()

    def test_parts_beyond_the_answer_are_removed(self):
        # (parts of this run, the failing one or None)
        for count, failing in ((3, None), (5, 2), (9, None)):
            with self.subTest(count=count, failing=failing):
                self.fill_outdir_with_an_earlier_run(7)
                parts = [{"lines": lines_of(k, 1)} for k in range(1, count + 1)]
                if failing:
                    parts[failing - 1].update(exit=1, stderr="{file}:1:1: error: x\n")
                self.write_document(parts)
                done = self.convert(parts="9")
                kept = failing or count
                self.assertEqual(done.returncode, 1 if failing else 0, done.stderr)
                self.assertEqual(part_files(self.outdir),
                                 [f"part-{k:05d}.jsonl" for k in range(1, kept + 1)])
                self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts[:kept]))
                self.assertEqual(os.path.exists(os.path.join(self.outdir, "_SUCCESS")), not failing)
                # What is no part of a run is left alone.
                self.assertTrue(os.path.exists(os.path.join(self.outdir, "notes.txt")))
                self.assertNoRunLeft()


    def test_a_folder_where_a_part_file_goes_is_found_before_the_plan(self):
        # One among this run's parts would be replaced by a part file, one beyond them removed.
        for number in (2, 9):
            with self.subTest(number=number):
                shutil.rmtree(self.outdir, ignore_errors=True)
                self.fill_outdir_with_an_earlier_run(7)
                folder = os.path.join(self.outdir, f"part-{number:05d}.jsonl")
                if os.path.exists(folder):
                    os.unlink(folder)
                os.mkdir(folder)
                parts = [{"lines": lines_of(k, 1)} for k in range(1, 4)]
                self.write_document(parts, log=self.log)
                done = self.convert(parts="3")
                self.assertEqual((done.returncode, done.stderr), (
                    2, f"tavren-dask: OUTDIR out has a folder part-{number:05d}.jsonl, where a"
                       " part file goes; move it away\n"
                       "Try 'tavren-dask --help' for more information.\n"))
                self.assertEqual(self.runs(), [])
                # The earlier run stays as it was, its marker too.
                self.assertTrue(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))
                self.assertEqual(len(part_files(self.outdir)), 7 + (number > 7))


class Usage(DriverTest):
    def test_usage_errors(self):
        rows = {
            "nothing": ([], "the following arguments are required: FILE, OUTDIR, --parts"),
            "no parts": (["doc.json", "out"], "the following arguments are required: --parts"),
            "no OUTDIR": (["--parts", "2", "doc.json"],
                          "the following arguments are required: OUTDIR"),
            "zero parts": (["--parts", "0", "doc.json", "out"],
                           "argument --parts: needs a number from 1 to 1024, not '0'"),
            "too many parts": (["--parts", "1025", "doc.json", "out"],
                               "argument --parts: needs a number from 1 to 1024, not '1025'"),
            "parts not a number": (["--parts", "2x", "doc.json", "out"],
                                   "argument --parts: needs a number from 1 to 1024, not '2x'"),
            "zero workers": (["--workers", "0", "--parts", "2", "doc.json", "out"],
                             "argument --workers: needs a number of 1 or more, not '0'"),
            "depth and path": (["--parts", "2", "--item-depth", "2", "--item-path", "/a/b",
                                "doc.json", "out"],
                               "argument --item-path: not allowed with argument --item-depth"),
            "scheduler and workers": (["--scheduler", "tcp://127.0.0.1:1", "--workers", "2",
                                       "--parts", "2", "doc.json", "out"],
                                      "argument --workers: not allowed with argument --scheduler"),
            "unknown option": (["--parts", "2", "doc.json", "out", "--jobs"],
                               "unrecognized arguments: --jobs"),
            # Found before the plan, and told in the driver's terms rather than the plan's.
            "no items": (["--parts", "2", "doc.json", "out"],
                         "one of the arguments --item-depth --item-path is required"),
            "FILE missing": (["--parts", "2", *DEPTH_OPTIONS, "absent.json", "out"],
                             "cannot read FILE absent.json: No such file or directory"),
            "FILE a folder": (["--parts", "2", *DEPTH_OPTIONS, "folder", "out"],
                              "FILE needs to be a regular file, not 'folder'"),
            "FILE a pipe": (["--parts", "2", *DEPTH_OPTIONS, "pipe", "out"],
                            "FILE needs to be a regular file, not 'pipe'"),
            "OUTDIR a file": (["--parts", "2", *DEPTH_OPTIONS, "doc.json", "taken"],
                              "OUTDIR needs to be a folder, not the file 'taken'"),
            "OUTDIR in a file": (["--parts", "2", *DEPTH_OPTIONS, "doc.json", "taken/out"],
                                 "cannot make OUTDIR taken/out: Not a directory"),
        }
        self.write_document([{"lines": lines_of(1, 1)}], log=self.log)
        os.mkdir(os.path.join(self.folder, "folder"))
        os.mkfifo(os.path.join(self.folder, "pipe"))
        open(os.path.join(self.folder, "taken"), "w").close()
        for name, (arguments, message) in rows.items():
            with self.subTest(name):
                if os.path.exists(self.log):
                    os.unlink(self.log)
                done = run_driver(DRIVER, "--convert", DOUBLE, *arguments, cwd=self.folder,
                                  environment=self.environment, timeout=30)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr, f"tavren-dask: {message}\n"
                                 "Try 'tavren-dask --help' for more information.\n")
                self.assertFalse(os.path.exists(self.outdir))
                self.assertEqual(self.runs(), [])
                self.assertEqual(os.listdir(self.temporary), [])

    def test_the_parts_are_limited_as_the_plans_are(self):
        header = os.path.join(os.path.dirname(DRIVER), "..", "tavren-convert", "parts",
                              "part_plan.h")
        with open(header, encoding="utf-8") as file:
            limit = int(re.search(r"constexpr int maxPlannedParts = (\d+);", file.read())[1])
        self.assertIn(f"Cut FILE into N parts (1 to {limit})",
                      " ".join(run_driver(DRIVER, "--help").stdout.split()))
        parts = [{"lines": lines_of(1, 1)}, {"lines": lines_of(2, 1)}]
        self.write_document(parts, log=self.log)
        done = self.convert(parts=str(limit))
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        # The plan made on the workers, a range and a seal for each part asked for.
        planned = sorted(["join", "part 1", "part 2"]
                         + [f"range {k}/{limit}" for k in range(1, limit + 1)]
                         + [f"seal {k}" for k in range(1, limit + 1)])
        self.assertEqual(sorted(self.runs()), planned)
        done = self.convert(parts=str(limit + 1))
        self.assertEqual((done.returncode, done.stderr), (
            2, f"tavren-dask: argument --parts: needs a number from 1 to {limit}, not"
               f" '{limit + 1}'\nTry 'tavren-dask --help' for more information.\n"))
        self.assertEqual(sorted(self.runs()), planned)

    def test_an_outdir_that_cannot_be_written_is_found_before_the_plan(self):
        os.makedirs(self.outdir)
        if os.geteuid() == 0:
            # Root writes anywhere a mount lets it: OUTDIR is a read-only mount of its own.
            namespace = ["unshare", "--mount", "--propagation", "private"]
            if (not shutil.which("unshare")
                    or subprocess.run([*namespace, "true"], capture_output=True).returncode):
                self.skipTest("no mount namespace of its own can be made here")
            prefix = [*namespace, "sh", "-c", 'mount -t tmpfs -o ro tmpfs "$0" && exec "$@"',
                      self.outdir]
            reason = "Read-only file system"
        else:
            os.chmod(self.outdir, 0o555)
            prefix = []
            reason = "Permission denied"
        self.write_document([{"lines": lines_of(1, 1)}], log=self.log)
        for outdir, message in (("out", f"cannot write into out: {reason}"),
                                ("out/new", f"cannot make OUTDIR out/new: {reason}")):
            with self.subTest(outdir):
                done = run_driver(DRIVER, "--workers", "1", "--convert", DOUBLE, "--parts", "1",
                                  *DEPTH_OPTIONS, "doc.json", outdir, cwd=self.folder,
                                  environment=self.environment, prefix=prefix)
                self.assertEqual((done.returncode, done.stderr), (
                    2, f"tavren-dask: {message}\n"
                       "Try 'tavren-dask --help' for more information.\n"))
                self.assertEqual(self.runs(), [])
                self.assertEqual(os.listdir(self.temporary), [])
        os.chmod(self.outdir, 0o755)

    def test_help_names_the_usage_and_exits_0(self):
        done = run_driver(DRIVER, "--help")
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.startswith("usage: tavren-dask [--scheduler ADDRESS"))
        self.assertEqual(done.stderr, "")


class WorkerKilled(DriverTest):
    def test_a_part_whose_worker_dies_runs_again_whole_and_once(self):
        marker = os.path.join(self.folder, "hanging-part")
        parts = [{"lines": lines_of(k, 6)} for k in range(1, 7)]
        parts[2]["hang_once"] = marker
        self.write_document(parts)
        with Cluster(os.path.join(self.folder, "cluster"), workers=2) as cluster:
            driver = subprocess.Popen(
                [sys.executable, DRIVER, "--scheduler", cluster.address, "--convert", DOUBLE,
                 "--parts", "6", *DEPTH_OPTIONS, "doc.json", "out"], cwd=self.folder,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                wait_for(lambda: os.path.exists(marker), "hanging part")
                with open(marker, encoding="utf-8") as file:
                    hanging = json.load(file)
                self.assertIn(hanging["ppid"], [worker.pid for worker in cluster.workers])
                os.kill(hanging["ppid"], signal.SIGKILL)
                output, errors = driver.communicate(timeout=120)
                orphan_left = is_alive(hanging["pid"])
            finally:
                if driver.poll() is None:
                    driver.kill()
                if is_alive(hanging["pid"]):
                    os.kill(hanging["pid"], signal.SIGKILL)
            self.assertEqual(driver.returncode, 0, errors + cluster.log())
        self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))
        self.assertTrue(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))
        self.assertNoRunLeft()
        # The dead worker's command went with it rather than convert on for no one.
        self.assertFalse(orphan_left)


class NotShared(DriverTest):
    def test_an_outdir_the_workers_do_not_see_ends_with_status_2(self):
        # Private mounts need root, and a root directory that is a mount point (not a chroot).
        namespace = ["unshare", "--mount", "--propagation", "private"]
        if (os.geteuid() != 0 or not shutil.which("unshare")
                or subprocess.run([*namespace, "true"], capture_output=True).returncode != 0):
            self.skipTest("no mount namespace of its own can be made here")
        os.makedirs(self.outdir)
        # The worker sees an empty file system of its own at OUTDIR's path, as a worker of
        # another machine sees a local folder there.
        own_outdir = [*namespace, "sh", "-c",
                      'mount -t tmpfs tmpfs "$0" && exec "$@"', self.outdir]
        parts = [{"lines": lines_of(1, 1)}, {"lines": lines_of(2, 1)}]
        self.write_document(parts)
        with Cluster(os.path.join(self.folder, "cluster"), 1, own_outdir) as cluster:
            done = self.convert(parts="2", cluster=("--scheduler", cluster.address))
        self.assertEqual(done.returncode, 2)
        self.assertRegex(done.stderr, r"^tavren-dask: cannot write part 1 into .*/out/"
                         r"\.tavren-dask-[0-9a-f]+ on .*: No such file or directory \(is OUTDIR"
                         r" shared with the workers at the same path\?\)\n$")
        self.assertEqual(part_files(self.outdir), [])
        self.assertFalse(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))
        self.assertNoRunLeft()


class SchedulerKilled(DriverTest):
    def test_a_scheduler_that_dies_mid_run_ends_it_with_one_message(self):
        marker = os.path.join(self.folder, "hanging-part")
        parts = [{"lines": lines_of(k, 2)} for k in range(1, 4)]
        parts[1]["hang_once"] = marker
        self.write_document(parts)
        with Cluster(os.path.join(self.folder, "cluster"), workers=2) as cluster:
            driver = subprocess.Popen(
                [sys.executable, DRIVER, "--scheduler", cluster.address, "--convert", DOUBLE,
                 "--parts", "3", *DEPTH_OPTIONS, "doc.json", "out"], cwd=self.folder,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                # The driver gives up on the scheduler after Dask's time to connect.
                env={**self.environment, "DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s"})
            try:
                wait_for(lambda: os.path.exists(marker), "hanging part")
                wait_for(lambda: os.path.exists(os.path.join(self.outdir, "part-00001.jsonl")),
                         "the first part")
                os.killpg(cluster.processes[0].pid, signal.SIGKILL)
                output, errors = driver.communicate(timeout=120)
            finally:
                if driver.poll() is None:
                    driver.kill()
        self.assertEqual((driver.returncode, output), (2, ""))
        self.assertEqual(errors, "tavren-dask: lost the cluster's scheduler while part 2 ran"
                         f" ({cluster.address})\n")
        self.assertEqual(part_files(self.outdir), ["part-00001.jsonl"])
        self.assertFalse(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))
        self.assertNoRunLeft()


class Interrupted(DriverTest):
    def test_a_signal_closes_the_local_cluster_and_leaves_no_temporary_file(self):
        # Ctrl-C signals the terminal's whole process group, the workers too; a service
        # manager's SIGTERM, the driver alone.
        for number, to_group in ((signal.SIGINT, True), (signal.SIGTERM, False)):
            with self.subTest(signal=number.name):
                shutil.rmtree(self.outdir, ignore_errors=True)
                self.interrupt(number, to_group)

    def test_a_signal_as_the_run_starts_leaves_no_traceback_nor_temporary_file(self):
        # Moments from the plan to the local cluster's start, when its workers are half made:
        # Ctrl-C there is ignored (the run goes on) and SIGTERM ends the run once it has started.
        # They are counted from the plan file in place, not from the driver's start, which a
        # loaded machine delays by as long as Python takes to start.
        parts = [{"lines": lines_of(k, 2), "sleep": 2} for k in range(1, 3)]
        self.write_document(parts)
        for number, to_group in ((signal.SIGINT, True), (signal.SIGTERM, False)):
            for delay in (0, 0.15, 0.3, 0.5, 0.8):
                with self.subTest(signal=number.name, delay=delay):
                    shutil.rmtree(self.outdir, ignore_errors=True)
                    driver = subprocess.Popen(
                        [sys.executable, DRIVER, "--workers", LOCAL_WORKERS, "--convert", DOUBLE,
                         "--parts", "2", *DEPTH_OPTIONS, "doc.json", "out"], cwd=self.folder,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                        start_new_session=True, env=self.environment)
                    try:
                        wait_for(lambda: glob.glob(os.path.join(
                            self.outdir, ".tavren-dask-*", "plan.json")), "the plan file")
                        time.sleep(delay)
                        if to_group:
                            os.killpg(driver.pid, number)
                        else:
                            driver.send_signal(number)
                        output, errors = driver.communicate(timeout=60)
                        wait_for(lambda: not session_members(driver.pid), "end of the cluster",
                                 seconds=STOP_SECONDS)
                    finally:
                        for pid in session_members(driver.pid):
                            os.kill(pid, signal.SIGKILL)
                    if driver.returncode == 0:
                        self.assertEqual((number, output, errors), (signal.SIGINT, "", ""))
                        self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts))
                    else:
                        self.assertEqual((driver.returncode, output, errors), (
                            -number, "", f"tavren-dask: ended by {number.name}, without"
                                         " _SUCCESS\n"))
                    if os.path.exists(self.outdir):
                        self.assertNoRunLeft()
                    self.assertEqual(os.listdir(self.temporary), [])

    def interrupt(self, number, to_group):
        marker = os.path.join(self.folder, f"hanging-part-{number}")
        parts = [{"lines": lines_of(k, 2)} for k in range(1, 5)]
        parts[1]["hang_once"] = marker
        self.write_document(parts)
        driver = subprocess.Popen(
            [sys.executable, DRIVER, "--workers", LOCAL_WORKERS, "--convert", DOUBLE,
             "--parts", "4", *DEPTH_OPTIONS, "doc.json", "out"], cwd=self.folder,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True,
            env=self.environment)
        try:
            wait_for(lambda: os.path.exists(marker), "hanging part")
            with open(marker, encoding="utf-8") as file:
                hanging = json.load(file)
            wait_for(lambda: os.path.exists(os.path.join(self.outdir, "part-00001.jsonl")),
                     "the first part")
            self.assertIn(driver.pid, session_members(driver.pid))
            if to_group:
                os.killpg(driver.pid, number)
            else:
                driver.send_signal(number)
            output, errors = driver.communicate(timeout=60)
            # It ends by the signal itself, as the shell's 128 + the signal shows it.
            self.assertEqual(driver.returncode, -number)
            self.assertEqual((output, errors),
                             ("", f"tavren-dask: ended by {number.name}, without _SUCCESS\n"))
            # No worker, nor any part's command, outlives the driver.
            wait_for(lambda: not session_members(driver.pid), "end of the cluster",
                     seconds=STOP_SECONDS)
            self.assertFalse(is_alive(hanging["pid"]))
        finally:
            for pid in session_members(driver.pid):
                os.kill(pid, signal.SIGKILL)
        self.assertFalse(os.path.exists(os.path.join(self.outdir, "_SUCCESS")))
        self.assertEqual(joined_parts(self.outdir).decode(), expected_text(parts[:1]))
        self.assertNoRunLeft()


if __name__ == "__main__":
    # The runs start in their test's folder.
    DRIVER, DOUBLE = (os.path.abspath(path) for path in sys.argv[1:3])
    try:
        import distributed
    except ImportError:
        sys.exit("Dask's distributed module is missing: scripts/install-packages dask")
    print(f"Dask's distributed {distributed.__version__}")
    outcome = unittest.main(argv=[sys.argv[0], *sys.argv[3:]], exit=False).result
    if not outcome.wasSuccessful():
        sys.exit(1)
    # ctest shows a class whose every test was skipped as skipped.
    sys.exit(SKIPPED if outcome.testsRun == len(outcome.skipped) else 0)
