#!/usr/bin/env python3
"""Benchmark: one unattended /build in a fresh Windows 10 host, timed from the
launcher's start to its end, against the time the build cannot avoid: its
tools (C:\\simhost\\timing.log, overlapping calls merged), its program starts
(counted from the same record, each costing the median start of a program
that does nothing in that host, measured in the same run) and the waits the
program makes on purpose (a table keyed by the log lines of the steps that
ran). Prints the parts and ratio = wall / (tools + starts + waits).
    tests/bench/build.py [--arch x86|x64]     (QF_BUILD_DIR selects the build)"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build"))
QF = os.path.join(ROOT, "qf")

# Seconds the program waits on purpose, per log line of the step that waits.
WAITS = [
    (r"^Command line build operation started$", 1.2),      # the requirements check's pauses
    (r"^Creating Q\w+ build", 0.5 + 0.5 + 0.5),            # after DISM starts, finalizing, the end
    (r"^Adding (QFLauncher|Corvane|Ostrane|Brindle|Coppice|Varnum)", 0.5),
    (r"^Copying booting files", 0.5),
    (r"^Preparing to unmount image$", 2.0 + 0.5),          # unmount preparation, then the ISO copy
    (r"^Adding language pack ", 0.5),
    (r"^Setting input locale ", 0.5),
    (r"^Setting time zone$", 0.5),
]


def merged_length(intervals):
    total, end = 0.0, None
    for start, stop in sorted(intervals):
        if end is None or start > end:
            total += stop - start
            end = stop
        elif stop > end:
            total += stop - end
            end = stop
    return total


def main(argv):
    arch = "x86"
    if "--arch" in argv:
        arch = argv[argv.index("--arch") + 1]
    tree = "i686" if arch == "x86" else "x86_64"
    work = tempfile.mkdtemp(prefix="qf-bench-build-")
    host = os.path.join(work, "host")  # qf host new makes the folder itself
    try:
        subprocess.run([QF, "host", "new", host, "--windows", "10", "--arch", arch], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([QF, "host", "install-programs", host], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([QF, "host", "start", host], check=True)
        c = os.path.join(host, "drive_c")
        shutil.copy(os.path.join(BUILD, tree, "tests-bin", "startbench.exe"), os.path.join(c, "simhost"))
        with open(os.path.join(c, "QFWinPE", "QFWinPE.ini"), "w", encoding="utf-8") as f:
            f.write("[General]\r\nUseDismAPI=0\r\n")
        timing = os.path.join(c, "simhost", "timing.log")
        if os.path.exists(timing):
            os.remove(timing)
        began = time.monotonic()
        r = subprocess.run([QF, "run", "--host", host, "--", "/build"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
        wall = time.monotonic() - began
        if r.returncode != 0:
            sys.stdout.write(r.stdout.decode("utf-8", "replace"))
            print("build.py: the build ended with exit code %d" % r.returncode, file=sys.stderr)
            return 1
        records = []
        with open(timing, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.rstrip("\r\n").split("\t")
                if len(parts) == 3:
                    records.append((parts[0], int(parts[1]) / 1000.0, int(parts[2]) / 1000.0))
        tools = merged_length([(s, s + d) for _, s, d in records])
        starts = sum(1 for name, _, _ in records if not name.startswith("dismapi."))
        out = subprocess.run([QF, "run", "--host", host, "--exe", "C:\\simhost\\startbench.exe", "--"],
                             stdout=subprocess.PIPE, check=True).stdout.decode("utf-8", "replace")
        costs = [float(x) for x in re.findall(r"^\s*([0-9.]+)\s*$", out, re.M)]
        start_cost = statistics.median(costs) / 1000.0 if costs else 0.0
        with open(os.path.join(c, "QFWinPE", "QFWinPE.log"), encoding="utf-8", errors="replace") as f:
            log = [line.rstrip("\r\n").split(" - ", 1)[-1] for line in f]
        waits = sum(seconds for pattern, seconds in WAITS for text in log if re.search(pattern, text))
        floor = tools + starts * start_cost + waits
        print("wall           %8.2f s" % wall)
        print("tools          %8.2f s  (%d calls, overlaps merged)" % (tools, len(records)))
        print("program starts %8.2f s  (%d x %.0f ms)" % (starts * start_cost, starts, start_cost * 1000))
        print("waits          %8.2f s" % waits)
        print("ratio          %8.2f   (wall / (tools + starts + waits))" % (wall / floor if floor else 0.0))
        return 0
    finally:
        subprocess.run([QF, "host", "stop", host], check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
