#!/usr/bin/python3
"""Throughput and peak memory of tarnwick-fold over a library of small files.

    fold_bench.py --fold build/cli/tarnwick-fold [--lower-bound PROGRAM]
                  [--pass-driver PROGRAM] [--files 10000] [--work DIR]
                  [--repeat 3]

The library: FILES real .wma files (made by ffmpeg through asf_fixtures), half
of them needing the fold, 100 to a folder. Before every timed run the library
is laid anew from its template (a real run leaves it folded), synced, and every
file is read once, so the page cache is warm and no write-back is pending. Each
figure is the best of REPEAT runs.

It prints files per second and peak resident memory for a real run at -j 1
and at the default -j, a dry run at both, and the real run at a range of -j to
show how far it scales. With --lower-bound it also runs the raw-I/O lower
bound (open, read the header, close, for every file) in the same session and
prints tarnwick-fold's -j 1 throughput as a fraction of it. With
--pass-driver it runs the dialog's own pass over the same files with one
editor: what any single-threaded use of the editor can reach.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "fixtures"))
import asf_fixtures  # noqa: E402

PER_FOLDER = 100
TIME = "/usr/bin/time"  # GNU time (Debian package "time")


def make_template(work, files):
    maker = asf_fixtures.Maker(os.path.join(work, "made"))
    folded = maker.make(asf_fixtures.fixture("ffmpeg_fullwidth.wma"))
    clean = maker.make(asf_fixtures.fixture("ffmpeg_clean.wma"))
    template = os.path.join(work, "template")
    for i in range(files):
        folder = os.path.join(template, "album%03d" % (i // PER_FOLDER))
        if i % PER_FOLDER == 0:
            os.makedirs(folder)
        shutil.copyfile(folded if i % 2 == 0 else clean,
                        os.path.join(folder, "track%05d.wma" % i))
    return template


def lay_library(template, library):
    if os.path.exists(library):
        shutil.rmtree(library)
    shutil.copytree(template, library)
    os.sync()  # no write-back of the copy during the timed run
    for folder, _, names in os.walk(library):  # warm the page cache
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                while f.read(1 << 20):
                    pass


def timed(command, cwd):
    """Runs the command; returns (seconds, peak resident KiB, its stderr).

    The peak comes from GNU time, which starts the program from a small
    process of its own: a child forked from this Python would count Python's
    pages in its peak."""
    with tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        status = subprocess.call([TIME, "-f", "%M", "-o", peak.name] + command, cwd=cwd,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=errors)
        seconds = time.perf_counter() - start
        errors.seek(0)
        err = errors.read().decode(errors="replace")
        kib = int(peak.read().split()[-1])
    if status != 0:
        raise RuntimeError("%s failed (%d): %s" % (command[0], status, err))
    return seconds, kib, err


def best(template, library, command, repeat, relay):
    runs = []
    for _ in range(repeat):
        if relay or not os.path.exists(library):
            lay_library(template, library)
        runs.append(timed(command, library))
    seconds = min(r[0] for r in runs)
    peak = max(r[1] for r in runs)
    return seconds, peak, runs[-1][2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--fold", required=True, help="the tarnwick-fold program")
    parser.add_argument("--lower-bound", help="the raw-I/O lower bound program")
    parser.add_argument("--pass-driver",
                        help="the dialog's pass over named files, one editor (ours_driver)")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--work", help="scratch folder (default: a new one in /tmp)")
    args = parser.parse_args()
    args.fold = os.path.abspath(args.fold)  # the runs start inside the library
    for tool in ("lower_bound", "pass_driver"):
        if getattr(args, tool):
            setattr(args, tool, os.path.abspath(getattr(args, tool)))

    work = args.work or tempfile.mkdtemp(prefix="fold-bench-")
    os.makedirs(work, exist_ok=True)
    cores = os.cpu_count()
    try:
        template = make_template(work, args.files)
        library = os.path.join(work, "library")
        n = args.files
        print("tarnwick-fold over %d small files (%d bytes each, half needing the fold), "
              "warm cache, %d cores, best of %d" %
              (n, os.path.getsize(os.path.join(template, "album000", "track00000.wma")),
               cores, args.repeat))

        rows = []

        def row(label, command, relay=True):
            seconds, peak, err = best(template, library, command, args.repeat, relay)
            rows.append((label, n / seconds))
            print("  %-34s %9.0f files/s  %7.3f s  peak %6.1f MiB" %
                  (label, n / seconds, seconds, peak / 1024.0))
            sys.stdout.flush()
            return n / seconds, err

        # The two programs from bench/compare take the files by name, and fold
        # and write like a real run.
        names = sorted(os.path.join(folder, name) for folder in os.listdir(template)
                       for name in os.listdir(os.path.join(template, folder)))
        lower = None
        if args.lower_bound:
            lower, _ = row("raw-I/O lower bound (one thread)", [args.lower_bound] + names)
        if args.pass_driver:
            row("the dialog's pass, one editor", [args.pass_driver] + names)
        one, err = row("tarnwick-fold -j 1", [args.fold, "-q", "-j", "1", "."])
        default, _ = row("tarnwick-fold (default -j %d)" % cores, [args.fold, "-q", "."])
        row("tarnwick-fold -n -j 1", [args.fold, "-q", "-n", "-j", "1", "."], relay=False)
        row("tarnwick-fold -n (default)", [args.fold, "-q", "-n", "."], relay=False)

        print("scaling of the real run:")
        for jobs in sorted({1, 2, 4, 8, cores}):
            seconds, peak, _ = best(template, library, [args.fold, "-q", "-j", str(jobs), "."],
                                    args.repeat, True)
            print("  -j %-3d %9.0f files/s  x%.2f of -j 1  peak %6.1f MiB" %
                  (jobs, n / seconds, (n / seconds) / one, peak / 1024.0))
        if lower:
            print("-j 1 against the lower bound: %.2fx (goal: at least 0.80x)" % (one / lower))
        print("default -j against -j 1: %.2fx" % (default / one))
    finally:
        if not args.work:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
