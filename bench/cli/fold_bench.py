#!/usr/bin/python3
"""tarnwick-fold against N threads of the safe lower bound, in one run.

    fold_bench.py --fold build/cli/tarnwick-fold --safe-bound PROGRAM
                  [--lower-bound PROGRAM] [--pass-driver PROGRAM] [--baseline OTHER]
                  [--files 10000 --files 50000] [--nested 40000]
                  [--jobs 1,2,4,8,CORES,2xCORES] [--processes 8] [--modes real,dry]
                  [--rounds 5] [--cold] [--journal] [--work DIR]

Two libraries of FILES real .wma files (made by ffmpeg through asf_fixtures),
half of them needing the fold: the flat one (--files) with 100 files to a
folder, and the nested one (--nested) laid out as music libraries are, 320
files to an album folder, 10 albums to an artist folder (40,000 files: 125
folders two levels deep). CORES is the number of CPUs this process may use,
so that under `taskset -c 0,1` the runs are those of a two-core machine.
Before every timed real run the files that a run folds are copied back from
the template (in place, so the layout on the disk stays the same),
everything is synced, and, warm, every file is read once; with --cold the
page cache is dropped instead (this needs root). Dry runs (-n) change
nothing: the files are read once before each round.

Each round runs every contender once, the order reversed every other round,
so that the two sides of each ratio ran next to each other. For each N of
--jobs: `tarnwick-fold -j N` against `safe_bound -t N` (N threads taking the
files from one shared counter), and tarnwick-fold without -j (its default).
For each N of --processes: N processes of the safe bound, each over its own
share of the files (`safe_bound -p N`), against `tarnwick-fold -j N`. Every
tarnwick-fold run is also set against the best -j of its library and mode
(the one with the least median time). The dialog's batch pass (one editor)
and the raw-I/O bound run on one thread; --baseline runs another build of
tarnwick-fold beside it at each N. Figures are medians over the rounds; a
ratio is the median of the rounds' ratios (min-max beside it). tarnwick-fold runs with
--first-copy and --no-journal where it has them (the dialog's rules, which the
bounds keep); --journal adds it with its journal at each N, in the scratch
folder, set against the same build without. Peak memory is GNU time's maximum
resident size. The first round checks that every
contender folded exactly the files it should, to the same bytes, and that a
dry run changed none.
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

PER_FOLDER = 100          # the flat library
PER_ALBUM, ALBUMS = 320, 10  # the nested one: artist/album/track
TIME = "/usr/bin/time"  # GNU time (Debian package "time")


def library_name(i, nested):
    if nested:
        album = i // PER_ALBUM
        return os.path.join("artist%02d" % (album // ALBUMS), "album%02d" % (album % ALBUMS),
                            "track%05d.wma" % i)
    return os.path.join("album%03d" % (i // PER_FOLDER), "track%05d.wma" % i)


class Library:
    """The template and the library the runs fold, with the means to restore it."""

    def __init__(self, work, files, nested):
        maker = asf_fixtures.Maker(os.path.join(work, "made-%d" % files))
        self.folded_source = maker.make(asf_fixtures.fixture("ffmpeg_fullwidth.wma"))
        self.clean_source = maker.make(asf_fixtures.fixture("ffmpeg_clean.wma"))
        self.nested = nested
        self.root = os.path.join(work, "library-%s-%d" % ("nested" if nested else "flat", files))
        self.names, self.to_fold = [], []
        for i in range(files):
            name = library_name(i, nested)
            self.names.append(name)
            if i % 2 == 0:
                self.to_fold.append(name)
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        for i, name in enumerate(self.names):
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copyfile(self.folded_source if i % 2 == 0 else self.clean_source, path)
        with open(self.folded_source, "rb") as f:
            self.before = f.read()
        self.after = None  # the folded bytes, from the first checked run
        self.size = len(self.before)
        self.folders = len({os.path.dirname(name) for name in self.names})

    def describe(self):
        if self.nested:
            return "nested: %d folders two levels deep, %d files to a folder" % (
                self.folders, PER_ALBUM)
        return "flat: %d folders of %d files" % (self.folders, PER_FOLDER)

    def warm(self, cold):
        if cold:
            os.sync()
            with open("/proc/sys/vm/drop_caches", "w") as f:
                f.write("3\n")
            return
        for name in self.names:
            with open(os.path.join(self.root, name), "rb") as f:
                f.read()

    def restore(self, cold):
        for name in self.to_fold:
            shutil.copyfile(self.folded_source, os.path.join(self.root, name))
        os.sync()
        self.warm(cold)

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

    def check_unchanged(self, label):
        """A dry run left every file as it was."""
        clean = open(self.clean_source, "rb").read()
        for i, name in enumerate(self.names):
            with open(os.path.join(self.root, name), "rb") as f:
                if f.read() != (self.before if i % 2 == 0 else clean):
                    raise RuntimeError("%s (a dry run) changed %s" % (label, name))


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


def dialog_options(program, journal=False):
    """What makes a build fold what the dialog folds, without a journal unless
    asked: a build that folds every copy by default and keeps a journal has
    --first-copy and --no-journal; an older build has neither."""
    text = subprocess.run([program, "--help"], capture_output=True, timeout=60).stdout.decode()
    wanted = ["--first-copy"] + ([] if journal else ["--no-journal"])
    return [option for option in wanted if option in text]


def contenders(args, names, jobs, dry):
    found = []
    flags = ["-q", "-n"] if dry else ["-q"]
    fold = flags + dialog_options(args.fold)
    journalled = flags + dialog_options(args.fold, journal=True)
    baseline = flags + dialog_options(args.baseline) if args.baseline else []
    for n in jobs:
        if not dry:
            found.append(Contender(("safe", n), "safe bound, %d thread%s" % (n, "s" * (n > 1)),
                                   [args.safe_bound, "-t", str(n)] + names))
        found.append(Contender(("fold", n), "tarnwick-fold -j %d" % n,
                               [args.fold] + fold + ["-j", str(n), "."]))
        if args.journal and not dry:
            found.append(Contender(("journal", n), "tarnwick-fold -j %d, journal" % n,
                                   [args.fold] + journalled + ["-j", str(n), "."]))
        if args.baseline:
            found.append(Contender(("baseline", n), "baseline -j %d" % n,
                                   [args.baseline] + baseline + ["-j", str(n), "."]))
    found.append(Contender(("fold", "default"), "tarnwick-fold (default -j)",
                           [args.fold] + fold + ["."]))
    if args.baseline:
        found.append(Contender(("baseline", "default"), "baseline (default -j)",
                               [args.baseline] + baseline + ["."]))
    if dry:
        return found
    for n in args.processes:
        if n in jobs:
            found.append(Contender(("procs", n), "safe bound, %d processes" % n,
                                   [args.safe_bound, "-p", str(n)] + names))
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
        "" if goal is None else "  goal >= %.2fx: %s" % (goal, "met" if median >= goal else "MISSED"))


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def bench(library, args, jobs, cold, dry, cores):
    runs = contenders(args, library.names, jobs, dry)
    if dry:  # as a real run left them: every file as made
        library.restore(cold)
    for round_ in range(args.rounds):
        order = runs if round_ % 2 == 0 else list(reversed(runs))
        if dry and not cold:
            library.warm(cold)
        for c in order:
            if dry:
                if cold:
                    library.warm(cold)
            else:
                library.restore(cold)
            seconds, kib = timed(c.command, library.root)
            if round_ == 0:
                if dry:
                    library.check_unchanged(c.label)
                else:
                    library.check(c.label)
            c.seconds.append(seconds)
            c.peaks.append(kib)
    n = len(library.names)
    by_key = {c.key: c for c in runs}
    folds = [c for c in runs if c.key[0] == "fold"]
    best = min(folds, key=lambda c: statistics.median(c.seconds))
    print("  %-28s %10s %9s %9s   %-34s %s" % (
        "contender", "files/s", "us/file", "peak MiB", "against the best -j (%s)" % best.label[14:],
        "" if dry else "against the safe bound, same threads or processes"))
    for c in runs:
        seconds = statistics.median(c.seconds)
        kind, threads = c.key
        against_best = against = ""
        if kind in ("fold", "baseline"):
            goal = None
            if kind == "fold" and not cold:
                goal = 0.95 if threads == "default" else 0.85 if threads == 2 * cores else None
            _, against_best = ratio_text(c, best, goal)
        if not dry and kind not in ("safe", "procs") and threads != "default":
            goal = (None if cold or kind in ("raw", "baseline", "journal")
                    else 0.92 if threads == 1 else 0.8)
            _, against = ratio_text(c, by_key[("safe", threads)], goal)
            if kind == "fold" and ("procs", threads) in by_key:
                _, procs = ratio_text(c, by_key[("procs", threads)], None if cold else 0.9)
                against += "; processes %s" % procs
            if kind == "journal":
                against += "; %.2fx of the run without the journal" % ratio_text(
                    c, by_key[("fold", threads)], None)[0]
            if cold and kind in ("fold", "baseline", "journal"):
                against += "  (cold: at the disk's limit, no goal)"
        print("  %-28s %10.0f %9.2f %9.1f   %-34s %s" % (
            c.label, n / seconds, seconds / n * 1e6, max(c.peaks) / 1024.0, against_best,
            against))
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
                        help="files in a flat library (repeatable; by default 10000 and "
                             "50000, unless only --nested is given)")
    parser.add_argument("--nested", type=int, action="append",
                        help="files in a nested library (repeatable; by default 40000, "
                             "unless only --files is given)")
    parser.add_argument("--jobs", help="the N to compare, comma-separated "
                                       "(default 1,2,4,8, the core count and twice that)")
    parser.add_argument("--processes", default="8",
                        help="the N at which N processes of the safe bound run too "
                             "(comma-separated, default 8; each must be one of --jobs)")
    parser.add_argument("--modes", default="real,dry",
                        help="real runs, dry runs (-n) or both (default real,dry)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cold", action="store_true",
                        help="also a cold-cache run at -j 1 and -j 8 (drops the page cache)")
    parser.add_argument("--work", help="scratch folder (default: a new one in /tmp)")
    parser.add_argument("--journal", action="store_true",
                        help="also tarnwick-fold with its journal (in the scratch folder) at "
                             "each -j; the other runs keep none")
    args = parser.parse_args()
    for tool in ("fold", "baseline", "safe_bound", "lower_bound", "pass_driver"):
        if getattr(args, tool):  # the runs start inside the library
            setattr(args, tool, os.path.abspath(getattr(args, tool)))
    cores = len(os.sched_getaffinity(0))
    jobs = sorted({int(j) for j in args.jobs.split(",")} if args.jobs
                  else {1, 2, 4, 8, cores, 2 * cores})
    args.processes = [int(p) for p in args.processes.split(",") if p]
    modes = [m for m in args.modes.split(",") if m]
    if not modes or any(m not in ("real", "dry") for m in modes):
        parser.error("--modes takes real, dry or both")
    libraries = [(n, False) for n in args.files or []] + [(n, True) for n in args.nested or []]
    if not libraries:
        libraries = [(10000, False), (50000, False), (40000, True)]

    work = args.work or tempfile.mkdtemp(prefix="fold-bench-")
    os.makedirs(work, exist_ok=True)
    # Journals, when a run keeps one, go to the scratch folder's disk.
    os.environ["XDG_STATE_HOME"] = os.path.join(work, "state")
    started = time.monotonic()
    try:
        print("tarnwick-fold against the safe lower bound: %d usable cores of %d, %d rounds, "
              "load average at the start %s" % (cores, os.cpu_count(), args.rounds, load()))
        memory = {}
        for files, nested in libraries:
            library = Library(work, files, nested)
            for mode in modes:
                dry = mode == "dry"
                print("\n%d small files (%d bytes each, half needing the fold), %s, %s, "
                      "warm cache (load %s)" % (files, library.size, library.describe(),
                                                "dry runs (-n)" if dry else "real runs", load()))
                figures = bench(library, args, jobs, cold=False, dry=dry, cores=cores)
                if not dry and not nested:
                    memory[files] = figures
                if args.cold:
                    print("\n%d files, %s, %s, cold cache (dropped before every run)"
                          % (files, library.describe(), mode))
                    bench(library, args, [j for j in (1, 8) if j in jobs] or jobs[:1], cold=True,
                          dry=dry, cores=cores)
            shutil.rmtree(library.root)
        if len(memory) > 1:
            print("\npeak memory of tarnwick-fold by the number of files (flat, real runs):")
            for n in jobs:
                print("  -j %-3d %s" % (n, ", ".join(
                    "%d files: %.1f MiB" % (files, memory[files][("fold", n)][1])
                    for files in sorted(memory))))
        print("\nload average at the end %s; the run took %.0f s"
              % (load(), time.monotonic() - started))
    finally:
        if not args.work:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
