# SPDX-License-Identifier: GPL-3.0-or-later
"""The cross-check step of logprocess-batch on a simulated contest (bench/contest_sim.cpp).

A contest of LOGS logs and about QSOS QSO lines is written once by make-contest (compiled into
the scratch directory, like rss-launch) and reused while its size, seed and simulation match.
The batch runs over it without the step and with it (--cross-check), A B A B ..., after one
warm-up round that also holds the report against the one the simulation wrote. The step's time
is the difference of the two medians, given as a ratio to the run without it; the step's memory
is the difference of the two peaks, per QSO line. Nothing is asserted.
"""

import csv
import json
import os
import statistics
import subprocess

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
SOURCES = [os.path.join(BENCH_DIR, name) for name in
           ("make_contest.cpp", "contest_sim.cpp", "contest_sim.h")]

FULL_SIZE = (8000, 5_000_000)
SMALL_SIZE = (400, 250_000)


def build_make_contest(scratch, die):
    binary = os.path.join(scratch, "make-contest")
    newest = max(os.path.getmtime(s) for s in SOURCES)
    if os.access(binary, os.X_OK) and os.path.getmtime(binary) >= newest:
        return binary
    compiler = os.environ.get("CXX", "c++")
    built = subprocess.run([compiler, "-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic",
                            "-o", binary] + SOURCES[:2], capture_output=True, text=True)
    if built.returncode != 0:
        die("could not compile make-contest with %s:\n%s" % (compiler, built.stderr))
    return binary


def ensure_contest(scratch, tool, logs, qsos, seed):
    """Return (contest dir, counts), writing the contest unless an identical one is there."""
    contest = os.path.join(scratch, "contest-%dx%d-s%d" % (logs, qsos, seed))
    counts_path = contest + ".counts"
    try:
        if os.path.getmtime(counts_path) >= os.path.getmtime(tool):
            with open(counts_path) as f:
                counts = json.load(f)
            if (counts.get("logs") == logs and counts.get("aimed_qso_lines") == qsos and
                    counts.get("seed") == seed):
                print("contest %dx%d: reusing %s" % (logs, qsos, contest), flush=True)
                return contest, counts
    except (OSError, ValueError):
        pass
    print("contest %dx%d: writing %s" % (logs, qsos, contest), flush=True)
    subprocess.run([tool, contest, "--logs", str(logs), "--qsos", str(qsos), "--seed", str(seed)],
                   check=True)
    with open(counts_path) as f:
        return contest, json.load(f)


def report_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return rows[0] if rows else [], sorted(rows[1:])


def bench_cross_check(timer, batch_argv, scratch, workdir, args, die):
    logs, qsos = SMALL_SIZE if args.small else FULL_SIZE
    tool = build_make_contest(scratch, die)
    contest, counts = ensure_contest(scratch, tool, logs, qsos, args.seed)
    errors = os.path.join(workdir, "xcheck-errors.txt")
    report = os.path.join(workdir, "xcheck-report.csv")
    off = batch_argv + ["-q", "--settings", contest + ".rst", "--errors", errors]
    on = off + ["--cross-check", report]

    def run(argv):
        if os.path.lexists(errors):
            os.remove(errors)
        seconds, status, peak = timer.run(argv)
        if status != 0:
            die("%s exited with %d" % (" ".join(argv), status))
        return seconds, peak

    # Warm-up: fills the page cache, and the report is held against the simulation's.
    run(off)
    run(on)
    got_header, got = report_rows(report)
    want_header, want = report_rows(contest + ".truth.csv")
    if got_header != want_header or got != want:
        got_set, want_set = set(map(tuple, got)), set(map(tuple, want))
        print("WARNING: the cross-check report differs from the simulation's: %d rows, %d "
              "expected; %d missing, %d not expected" % (len(got), len(want),
                                                          len(want_set - got_set),
                                                          len(got_set - want_set)))
    else:
        print("cross-check report: all %d rows as the simulation expects" % len(got))

    times = {"off": [], "on": []}
    peaks = {"off": [], "on": []}
    for _ in range(args.runs):
        for which, argv in (("off", off), ("on", on)):
            seconds, peak = run(argv)
            times[which].append(seconds)
            peaks[which].append(peak)
    if args.verbose:
        for which in ("off", "on"):
            print("  cross-check %-3s %s" % (which, " ".join("%.3f" % t for t in times[which])))

    run_s = statistics.median(times["off"])
    with_s = statistics.median(times["on"])
    step_s = with_s - run_s
    ratio = step_s / run_s
    peak_off = max(peaks["off"])
    peak_on = max(peaks["on"])
    lines = counts["qso_lines"]
    per_qso = (peak_on - peak_off) * 1024 / lines
    print()
    header = ("contest", "logs", "QSO lines", "run s", "with step s", "step s", "step/run",
              "peak RSS run", "peak RSS with step", "step bytes/QSO")
    cells = ("%dx%d" % (logs, qsos), "{:,}".format(counts["logs"]), "{:,}".format(lines),
             "%.3f" % run_s, "%.3f" % with_s, "%.3f" % step_s, "%.2f" % ratio,
             "%.1f MiB" % (peak_off / 1024), "%.1f MiB" % (peak_on / 1024), "%.1f" % per_qso)
    widths = [max(len(a), len(b)) for a, b in zip(header, cells)]
    print("  ".join(h.rjust(w) for h, w in zip(header, widths)))
    print("  ".join(c.rjust(w) for c, w in zip(cells, widths)))
    print("medians of wall time over %d runs each; the step is the run with --cross-check less "
          "the run without" % args.runs)
    print("step/run: %.2f (goal <= 1.0: %s); step memory: %.1f bytes per QSO line (goal <= 48: "
          "%s)" % (ratio, "met" if ratio <= 1.0 else "NOT met", per_qso,
                   "met" if per_qso <= 48 else "NOT met"))
    print("injected: %d missing, %d busted calls, %d exchanges miscopied, %d dupes, %d uniques, "
          "%d logs with their clock off" % (counts["injected_missing"], counts["injected_busted"],
                                            counts["injected_exchange"], counts["injected_dupes"],
                                            counts["injected_uniques"], counts["clock_off_logs"]))
