#!/usr/bin/python3
"""The M4A benchmark: tarnwick-fold against mutagen and TagLib folding the
same M4A files. Prints figures and asserts nothing; not run by the tests.

    /usr/bin/python3 bench/mp4/run.py [--build build] [--files 2000] [--rounds 3]

The corpus: copies of four tagged files (ffmpeg with the moov at the end, and
with +faststart; mutagen with its padding; kid3-cli), two seconds of AAC each;
half need the fold, half are clean ASCII already. Each contender runs on a
fresh copy, warm, one process and one thread (tarnwick-fold -j 1); the figure
is the median of the rounds, in files per second, with the bytes that differ
from the corpus afterwards (over all files, from the first round) and the
files whose size changed."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "mp4"))
import real_m4a_test as real  # noqa: E402

MUTAGEN_FOLD = r'''
import sys
from mutagen.mp4 import MP4
def fold(t):
    return "".join(chr(ord(c) - 0xFEE0) if 0xFF01 <= ord(c) <= 0xFF5D else
                   " " if c == "\u3000" else c for c in t)
for path in sys.argv[1:]:
    tags = MP4(path)
    changed = False
    for key in ("\xa9nam", "\xa9alb", "aART"):
        values = tags.get(key)
        if values is None:
            continue
        new = [fold(v) for v in values]
        if new != list(values):
            tags[key] = new
            changed = True
    if changed:
        tags.save()
'''


def templates(folder):
    """The four tagged files, needing the fold, and their clean twins."""
    from mutagen.mp4 import MP4
    made = []
    for name, make in (("ffmpeg", lambda p: real.ffmpeg_file(p, real.FULL_TAGS)),
                       ("faststart", lambda p: real.ffmpeg_file(p, real.FULL_TAGS, True)),
                       ("mutagen", real.mutagen_file), ("kid3", real.kid3_file)):
        path = os.path.join(folder, name + ".m4a")
        make(path)
        made.append(path)
    clean = []
    for path in made:
        twin = path[:-4] + "-clean.m4a"
        shutil.copyfile(path, twin)
        tags = MP4(twin)
        for key in ("\xa9nam", "\xa9alb", "aART"):
            if key in tags:
                tags[key] = [real.fold(v) for v in tags[key]]
        tags.save()
        clean.append(twin)
    return made + clean


def make_corpus(folder, sources, count):
    os.makedirs(folder)
    for i in range(count):
        shutil.copyfile(sources[i % len(sources)], os.path.join(folder, "%06d.m4a" % i))


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def changed_bytes(master, folder):
    """Bytes that differ from the master copy, and files whose size changed."""
    differ = resized = 0
    for name in os.listdir(master):
        a, b = real.read(os.path.join(master, name)), real.read(os.path.join(folder, name))
        if len(a) != len(b):
            resized += 1
        differ += sum(1 for x, y in zip(a, b) if x != y) + abs(len(a) - len(b))
    return differ, resized


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    contenders = {
        "tarnwick-fold -j 1": lambda folder, paths: [os.path.join(build, "cli", "tarnwick-fold"),
                                                      "-q", "-j", "1", folder],
        "TagLib": lambda folder, paths: [os.path.join(build, "bench", "mp4", "taglib_mp4_fold"),
                                         *paths],
        "mutagen": lambda folder, paths: ["/usr/bin/python3", "-c", MUTAGEN_FOLD, *paths],
    }
    with tempfile.TemporaryDirectory(prefix="tarnwick-bench-mp4-") as tmp:
        os.makedirs(os.path.join(tmp, "templates"))
        sources = templates(os.path.join(tmp, "templates"))
        master = os.path.join(tmp, "master")
        make_corpus(master, sources, args.files)
        sizes = [os.path.getsize(os.path.join(master, n)) for n in os.listdir(master)]
        print("corpus: %d files, %.1f KiB each on average, half needing the fold"
              % (len(sizes), sum(sizes) / len(sizes) / 1024))
        times = {name: [] for name in contenders}
        changes = {}
        for round_ in range(args.rounds):
            for name, command in contenders.items():
                folder = os.path.join(tmp, "run")
                shutil.rmtree(folder, ignore_errors=True)
                shutil.copytree(master, folder)
                paths = sorted(os.path.join(folder, n) for n in os.listdir(folder))
                subprocess.run(["cat", *paths], stdout=subprocess.DEVNULL)  # warm
                times[name].append(timed(command(folder, paths)))
                if round_ == 0:
                    changes[name] = changed_bytes(master, folder)
                    from mutagen.mp4 import MP4
                    titles = {MP4(p)["\xa9nam"][0] for p in paths[:8]}
                    if titles != {"TITLE One"}:
                        print("  %s: left titles %r" % (name, titles))
        print("%-20s %10s %16s %16s" % ("", "files/s", "bytes changed", "files resized"))
        for name, values in times.items():
            differ, resized = changes[name]
            print("%-20s %10.0f %16d %16d" % (name, args.files / statistics.median(values), differ,
                                              resized))


if __name__ == "__main__":
    main()
