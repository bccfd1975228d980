#!/usr/bin/python3
"""tarnwick-fold against N threads of the safe lower bound, in one run.

    fold_bench.py --fold build/cli/tarnwick-fold --safe-bound PROGRAM
                  [--lower-bound PROGRAM] [--pass-driver PROGRAM] [--baseline OTHER]
                  [--files 10000 --files 50000] [--jobs 1,2,4,8,CORES]
                  [--rounds 5] [--cold] [--work DIR]

The library: FILES real .wma files (made by ffmpeg through asf_fixtures), half
of them needing the fold, 100 to a folder. Before every timed run the files
that a run folds are copied back from the template (in place, so the layout on
the disk stays the same), everything is synced, and, warm, every file is read
once; with --cold the page cache is dropped instead (this needs root).

Each round runs every contender once, the order reversed every other round,
so that the two sides of each ratio ran next to each other. For each N of
--jobs: `tarnwick-fold -j N` against `safe_bound -t N` (N threads taking the
files from one shared counter). The dialog's batch pass (one editor) and the
raw-I/O bound run on one thread; --baseline runs another build of
tarnwick-fold beside it at each N. Figures are medians over the rounds; a ratio
is the median of the rounds' ratios (min-max beside it). Peak memory is GNU
time's maximum resident size. The first round checks that every contender
folded exactly the files it should, to the same bytes.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "fixtures"))
import asf_fixtures  # noqa: E402

PER_FOLDER = 100
TIME = "/usr/bin/time"  # GNU time (Debian package "time")


class Library:
    """The template and the library the runs fold, with the means to restore it."""

    def __init__(self, work, files):
        maker = asf_fixtures.Maker(os.path.join(work, "made-%d" % files))
        self.folded_source = maker.make(asf_fixtures.fixture("ffmpeg_fullwidth.wma"))
        self.clean_source = maker.make(asf_fixtures.fixture("ffmpeg_clean.wma"))
        self.root = os.path.join(work, "library-%d" % files)
        self.names, self.to_fold = [], []
        for i in range(files):
            name = os.path.join("album%03d" % (i // PER_FOLDER), "track%05d.wma" % i)
            self.names.append(name)
            if i % 2 == 0:
                self.to_fold.append(name)
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        for i, name in enumerate(self.names):
            path = os.path.join(self.root, name)
            if i % PER_FOLDER == 0:
                os.makedirs(os.path.dirname(path))
            shutil.copyfile(self.folded_source if i % 2 == 0 else self.clean_source, path)
        with open(self.folded_source, "rb") as f:
            self.before = f.read()
        self.after = None  # the folded bytes, from the first checked run
        self.size = len(self.before)

    def restore(self, cold):
        for name in self.to_fold:
            shutil.copyfile(self.folded_source, os.path.join(self.root, name))
        os.sync()
        if cold:
            with open("/proc/sys/vm/drop_caches", "w") as f:
                f.write("3\n")
        else:
            for name in self.names:
                with open(os.path.join(self.root, name), "rb") as f:
                    f.read()

    def check(self, label):
        """Every file to fold folded to the same bytes, every other file as it was."""
        clean = open(self.clean_source, "rb").read()
        for i, name in enumerate(self.names):
            with open(os.path.join(self.root, name), "rb") as f:
                data = f.read()
            if i % 2:
                if data != clean:
                    raise RuntimeError("%s changed a clean file: %s" % (label, name))
                continue
            if self.after is None:
                self.after = data
            if data == self.before or data != self.after:
                raise RuntimeError("%s did not fold %s as the others did" % (label, name))


def timed(command, cwd):
    """Runs the command; returns (seconds, peak resident KiB).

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
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command[:3]), status, err))
    return seconds, kib


class Contender:
    def __init__(self, key, label, command):
        self.key, self.label, self.command = key, label, command
        self.seconds, self.peaks = [], []


def contenders(args, names, jobs):
    found = []
    for n in jobs:
        found.append(Contender(("safe", n), "safe bound, %d thread%s" % (n, "s" * (n > 1)),
                               [args.safe_bound, "-t", str(n)] + names))
        found.append(Contender(("fold", n), "tarnwick-fold -j %d" % n,
                               [args.fold, "-q", "-j", str(n), "."]))
        if args.baseline:
            found.append(Contender(("baseline", n), "baseline -j %d" % n,
                                   [args.baseline, "-q", "-j", str(n), "."]))
    if args.pass_driver:
        found.append(Contender(("pass", 1), "the dialog's batch pass", [args.pass_driver] + names))
    if args.lower_bound:
        found.append(Contender(("raw", 1), "raw-I/O bound, 1 thread", [args.lower_bound] + names))
    return found


def ratio_text(ours, bound, goal):
    ratios = [b / o for o, b in zip(ours.seconds, bound.seconds)]  # throughput ratio
    median = statistics.median(ratios)
    return median, "%.2fx (%.2f-%.2f)%s" % (
        median, min(ratios), max(ratios),
        "" if goal is None else "  goal >= %.1fx: %s" % (goal, "met" if median >= goal else "MISSED"))


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def bench(library, args, jobs, cold):
    runs = contenders(args, library.names, jobs)
    for round_ in range(args.rounds):
        order = runs if round_ % 2 == 0 else list(reversed(runs))
        for c in order:
            library.restore(cold)
            seconds, kib = timed(c.command, library.root)
            if round_ == 0:
                library.check(c.label)
            c.seconds.append(seconds)
            c.peaks.append(kib)
    n = len(library.names)
    by_key = {c.key: c for c in runs}
    print("  %-28s %10s %9s %10s   %s" % ("contender", "files/s", "us/file", "peak MiB",
                                          "against the safe bound, same threads"))
    for c in runs:
        seconds = statistics.median(c.seconds)
        against = ""
        kind, threads = c.key
        if kind != "safe":
            goal = None if cold or kind in ("raw", "baseline") else 0.9 if threads == 1 else 0.8
            _, against = ratio_text(c, by_key[("safe", threads)], goal)
            if cold and kind in ("fold", "baseline"):
                against += "  (cold: at the disk's limit, no goal)"
        print("  %-28s %10.0f %9.2f %10.1f   %s" % (c.label, n / seconds, seconds / n * 1e6,
                                                  max(c.peaks) / 1024.0, against))
        sys.stdout.flush()
    return {c.key: (n / statistics.median(c.seconds), max(c.peaks) / 1024.0) for c in runs}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--fold", required=True, help="the tarnwick-fold program")
    parser.add_argument("--safe-bound", required=True, help="the safe lower bound (safe_bound)")
    parser.add_argument("--lower-bound", help="the raw-I/O lower bound program")
    parser.add_argument("--pass-driver",
                        help="the dialog's pass over named files, one editor (tarnwick-pass-driver)")
    parser.add_argument("--baseline",
                        help="another build of tarnwick-fold, run beside it at each -j "
                             "(for figures before and after a change)")
    parser.add_argument("--files", type=int, action="append",
                        help="files in the library (repeatable; default 10000 and 50000)")
    parser.add_argument("--jobs", help="the N to compare, comma-separated "
                                       "(default 1,2,4,8 and the core count)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cold", action="store_true",
                        help="also a cold-cache run at -j 1 and -j 8 (drops the page cache)")
    parser.add_argument("--work", help="scratch folder (default: a new one in /tmp)")
    args = parser.parse_args()
    for tool in ("fold", "baseline", "safe_bound", "lower_bound", "pass_driver"):
        if getattr(args, tool):  # the runs start inside the library
            setattr(args, tool, os.path.abspath(getattr(args, tool)))
    cores = os.cpu_count()
    jobs = sorted({int(j) for j in args.jobs.split(",")} if args.jobs else {1, 2, 4, 8, cores})
    counts = args.files or [10000, 50000]

    work = args.work or tempfile.mkdtemp(prefix="fold-bench-")
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()
    try:
        print("tarnwick-fold against the safe lower bound: %d cores, %d rounds, "
              "load average at the start %s" % (cores, args.rounds, load()))
        memory = {}
        for files in counts:
            library = Library(work, files)
            print("\n%d small files (%d bytes each, half needing the fold), warm cache"
                  % (files, library.size))
            memory[files] = bench(library, args, jobs, cold=False)
            if args.cold:
                print("\n%d files, cold cache (dropped before every run)" % files)
                bench(library, args, [j for j in (1, 8) if j in jobs] or jobs[:1], cold=True)
            shutil.rmtree(library.root)
        if len(counts) > 1:
            print("\npeak memory of tarnwick-fold by the number of files:")
            for n in jobs:
                print("  -j %-3d %s" % (n, ", ".join(
                    "%d files: %.1f MiB" % (files, memory[files][("fold", n)][1])
                    for files in counts)))
        print("\nload average at the end %s; the run took %.0f s"
              % (load(), time.monotonic() - started))
    finally:
        if not args.work:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
