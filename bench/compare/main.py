"""The side-by-side benchmark (run through bench/run, which builds first).

For each corpus: every contender runs once on a fresh copy and is checked
(values, media data, clean files); one that folded wrongly is reported as
failed and not timed. Then, round by round, each checked contender runs on a
fresh copy of the corpus (copying and flushing are not timed; the page cache
is warm), and once with no files, for the start-up cost.
"""

import argparse
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check  # noqa: E402
import contenders  # noqa: E402
import corpus  # noqa: E402
import measure  # noqa: E402
import report  # noqa: E402


FAST_SECONDS = 0.1


def out(line=""):
    print(line, flush=True)


def subset(entries, per_group):
    """The first `per_group` files of each writer, folding and clean."""
    taken, picked = {}, []
    for e in entries:
        group = (e["kind"], e["needs_fold"])
        if taken.get(group, 0) < per_group:
            taken[group] = taken.get(group, 0) + 1
            picked.append(e)
    return picked


def describe(size, entries, pristine):
    kinds, headers = {}, {}
    for e in entries:
        kinds[e["kind"]] = kinds.get(e["kind"], 0) + 1
        headers.setdefault(e["kind"], set()).add(pristine[e["file"]].header_size)
    folding = sum(e["needs_fold"] for e in entries)
    total = sum(pristine[e["file"]].size for e in entries)
    what = "1 s of audio" if size == "small" else "video"
    return ("== %s: %d files of %s, %.1f MB (%s; %d need the fold)\n"
            "   header bytes by writer: %s"
            % (size, len(entries), what, total / 1e6,
               ", ".join("%s %d" % kv for kv in kinds.items()), folding,
               ", ".join("%s %s" % (k, "-".join(str(n) for n in sorted({min(v), max(v)})))
                         for k, v in headers.items())))


def run_on_copy(contender, entries, source, work):
    """Runs the contender on fresh copies; returns the run and the copies' inodes."""
    names = [e["file"] for e in entries]
    inodes = check.fresh_copy(source, names, work)
    os.sync()
    return measure.run(contender.command(names), cwd=work), inodes


def run_empty(contender, work):
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    return measure.run(contender.command([]), cwd=work)


def bench_corpus(size, entries, source, pristine, tools, args, work):
    results = []
    for c in tools:
        mine = entries
        if c.key == "ffmpeg" and size == "small" and args.ffmpeg_per_group:
            mine = subset(entries, args.ffmpeg_per_group)
        r = report.Result(c, mine)
        results.append(r)
        if c.missing:
            r.failed = c.missing
            continue
        out("  checking %s on %d files" % (c.label, len(mine)))
        first, inodes = run_on_copy(c, mine, source, work)
        r.io = first.io
        r.outcome = check.verify(mine, pristine, inodes, work)
        if first.status != 0:
            line = first.output.strip().splitlines()[:1]
            r.failed = "exit status %d%s" % (first.status, (": " + line[0]) if line else "")
        elif not r.outcome.ok:
            bad = len({n for n, _ in r.outcome.wrong + r.outcome.unreadable})
            r.failed = "wrong result in %d of %d files" % (bad, len(mine))
        r.io_empty = run_empty(c, work).io
        # A tool that is done in a few milliseconds is timed more often: its
        # start-up jitter is as large as its work.
        r.rounds = args.fast_runs if first.seconds < FAST_SECONDS else args.runs
    rounds = max([r.rounds for r in results if not r.failed] or [0])
    for round_ in range(rounds):
        out("  round %d of %d" % (round_ + 1, rounds))
        for r in results:
            if r.failed or len(r.times) >= r.rounds:
                continue
            run, _ = run_on_copy(r.contender, r.entries, source, work)
            if run.status != 0:
                r.failed = "exit status %d in a timed run" % run.status
                continue
            empty = run_empty(r.contender, work)
            r.times.append(run.seconds)
            r.empty_times.append(empty.seconds)
            r.cpu.append((run.user, run.system))
            r.empty_cpu.append((empty.user, empty.system))
    shutil.rmtree(work, ignore_errors=True)
    return results


def main(argv):
    parser = argparse.ArgumentParser(prog="bench/run", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--quick", action="store_true",
                        help="a short smoke: per writer and state 3 small files and 1 large "
                             "one, 2 rounds")
    parser.add_argument("--runs", type=int, help="timed rounds (default 5)")
    parser.add_argument("--fast-runs", type=int,
                        help="timed rounds for tools whose checked run took under %.1f s "
                             "(default 15)" % FAST_SECONDS)
    parser.add_argument("--corpus", choices=sorted(corpus.SIZES), action="append",
                        help="only this corpus (repeatable)")
    parser.add_argument("--ffmpeg-per-group", type=int, default=10,
                        help="on the small corpus ffmpeg is timed on this many files per "
                             "writer and state (default 10; 0 for all)")
    args = parser.parse_args(argv)
    if args.runs is None:
        args.runs = 2 if args.quick else 5
    if args.fast_runs is None:
        args.fast_runs = args.runs if args.quick else max(args.runs, 15)
    if args.runs < 1 or args.fast_runs < 1:
        parser.error("--runs and --fast-runs must be at least 1")
    sizes = args.corpus or ["small", "large"]

    started = time.monotonic()
    root = os.path.join(args.build, "bench-compare")
    tools = contenders.all_contenders(args.build)
    out("Tools: " + contenders.versions())
    out("Each tool runs single-threaded over a list of files; %d timed rounds (%d for tools"
        " done in under %.1f s), fresh copies, warm cache." % (args.runs, args.fast_runs,
                                                              FAST_SECONDS))
    corpora = {}
    for size in sizes:
        manifest = corpus.make(os.path.join(root, "corpus"), size, log=out)
        entries = manifest["files"]
        if args.quick:
            entries = subset(entries, 3 if size == "small" else 1)
        source = os.path.join(root, "corpus", size, "files")
        pristine = {e["file"]: check.FileState(os.path.join(source, e["file"]))
                    for e in entries}
        out(describe(size, entries, pristine))
        corpora[size] = bench_corpus(size, entries, source, pristine, tools, args,
                                     os.path.join(root, "work"))
        report.print_corpus("Results for %s" % size, corpora[size], out)
    report.print_goals(corpora, out, args.quick)
    out("")
    out("The whole run took %.0f s." % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
