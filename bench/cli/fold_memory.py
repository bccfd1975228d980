#!/usr/bin/python3
"""Peak memory of tarnwick-fold against the number of files.

    fold_memory.py --fold build/cli/tarnwick-fold [--baseline OTHER]
                   [--files 10000 --files 50000 --files 200000] [--jobs 1,8]
                   [--rounds 3] [--work DIR]

Each library is made as fold_bench.py makes it: real .wma files made by ffmpeg
(19,966 bytes each, so 200,000 files take about 4 GB), half of them needing
the fold, 100 to a folder. Every program runs `-q -n -j N .` inside it, a dry
run, so the library stays as it is from run to run. Prints GNU time's maximum
resident size, the median over the rounds with min-max beside it; a library
is deleted once its runs are done.
"""

import argparse
import os
import shutil
import statistics
import tempfile

from fold_bench import Library, load, timed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--fold", required=True, help="the tarnwick-fold program")
    parser.add_argument("--baseline", help="another build of tarnwick-fold, run beside it")
    parser.add_argument("--files", type=int, action="append",
                        help="files in the library (repeatable; default 10000, 50000, 200000)")
    parser.add_argument("--jobs", default="1,8", help="the -j to run, comma-separated")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", help="scratch folder (default: a new one in /tmp)")
    args = parser.parse_args()
    programs = [("tarnwick-fold", os.path.abspath(args.fold))]
    if args.baseline:
        programs.append(("baseline", os.path.abspath(args.baseline)))
    jobs = [int(j) for j in args.jobs.split(",")]

    work = args.work or tempfile.mkdtemp(prefix="fold-memory-")
    os.makedirs(work, exist_ok=True)
    try:
        print("peak resident memory of `tarnwick-fold -q -n -j N .`, %d rounds; "
              "load average at the start %s" % (args.rounds, load()))
        for files in args.files or [10000, 50000, 200000]:
            library = Library(work, files)
            for n in jobs:
                peaks = {label: [] for label, _ in programs}
                for round_ in range(args.rounds):
                    order = programs if round_ % 2 == 0 else list(reversed(programs))
                    for label, program in order:
                        _, kib = timed([program, "-q", "-n", "-j", str(n), "."], library.root)
                        peaks[label].append(kib / 1024.0)
                print("  %7d files  -j %-3d %s" % (files, n, "   ".join(
                    "%s %.1f MiB (%.1f-%.1f)" % (label, statistics.median(values),
                                                 min(values), max(values))
                    for label, values in peaks.items())), flush=True)
            shutil.rmtree(library.root)
        print("load average at the end %s" % load())
    finally:
        if not args.work:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
