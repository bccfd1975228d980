#!/usr/bin/python3
"""The MP3 benchmark: tarnwick-fold against mutagen and TagLib folding the
same MP3 files, and against the safe lower bound's I/O (one read of the tag,
one write of the changed span, with the same checks). Prints figures and
asserts nothing; not run by the tests.

    /usr/bin/python3 bench/mp3/run.py [--build build] [--files 2000] [--rounds 3]

The corpus: copies of four tagged files (ffmpeg ID3v2.3 UTF-16, ffmpeg 2.4
UTF-8, mutagen 2.4 UTF-16 with 1 KiB padding, kid3-cli), a second of audio
each; half need the fold, half are clean ASCII already. Each contender runs
on a fresh copy, warm, one process and one thread (tarnwick-fold -j 1); the
figure is the median of the rounds, in files per second."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "id3"))
import id3_files as F  # noqa: E402

MUTAGEN_FOLD = r'''
import sys
from mutagen.id3 import ID3
def fold(t):
    return "".join(chr(ord(c) - 0xFEE0) if 0xFF01 <= ord(c) <= 0xFF5D else
                   " " if c == "\u3000" else c for c in t)
for path in sys.argv[1:]:
    tags = ID3(path)
    changed = False
    for key in ("TIT2", "TALB", "TPE2"):
        frame = tags.get(key)
        if frame is None:
            continue
        new = [fold(v) for v in frame.text]
        if new != list(frame.text):
            frame.text = new
            changed = True
    if changed:
        tags.save(path, v2_version=tags.version[1], v1=1)
'''


def templates(folder):
    """The four tagged files, needing the fold, and their clean twins."""
    bare = os.path.join(folder, "bare.mp3")
    F.bare_mp3(bare)
    with open(bare, "rb") as f:
        audio = f.read()
    made = []
    for version in (3, 4):
        path = os.path.join(folder, "ffmpeg%d.mp3" % version)
        F.ffmpeg_mp3(path, version)
        made.append(path)
    path = os.path.join(folder, "mutagen.mp3")
    F.mutagen_mp3(path, audio, 4, 1, 1024)
    made.append(path)
    path = os.path.join(folder, "kid3.mp3")
    F.kid3_mp3(path, audio)
    made.append(path)
    from mutagen.id3 import ID3
    clean = []
    for path in made:
        twin = path[:-4] + "-clean.mp3"
        shutil.copyfile(path, twin)
        tags = ID3(twin)
        for key in ("TIT2", "TALB", "TPE2", "TPE1"):
            if key in tags:
                tags[key].text = [F.fold(v) for v in tags[key].text]
        tags.save(twin, v2_version=tags.version[1], v1=0)
        clean.append(twin)
    return made + clean


def make_corpus(folder, sources, count):
    os.makedirs(folder)
    paths = []
    for i in range(count):
        path = os.path.join(folder, "%06d.mp3" % i)
        shutil.copyfile(sources[i % len(sources)], path)
        paths.append(path)
    return paths


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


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
        "safe bound": lambda folder, paths: [os.path.join(build, "bench", "mp3", "id3_safe_bound"),
                                             *paths],
        "TagLib": lambda folder, paths: [os.path.join(build, "bench", "mp3", "taglib_id3_fold"),
                                         *paths],
        "mutagen": lambda folder, paths: ["/usr/bin/python3", "-c", MUTAGEN_FOLD, *paths],
    }
    with tempfile.TemporaryDirectory(prefix="tarnwick-bench-mp3-") as tmp:
        os.makedirs(os.path.join(tmp, "templates"))
        sources = templates(os.path.join(tmp, "templates"))
        master = os.path.join(tmp, "master")
        make_corpus(master, sources, args.files)
        sizes = [os.path.getsize(os.path.join(master, n)) for n in os.listdir(master)]
        print("corpus: %d files, %.1f KiB each on average, half needing the fold"
              % (len(sizes), sum(sizes) / len(sizes) / 1024))
        times = {name: [] for name in contenders}
        for round_ in range(args.rounds):
            for name, command in contenders.items():
                folder = os.path.join(tmp, "run")
                shutil.rmtree(folder, ignore_errors=True)
                shutil.copytree(master, folder)
                paths = sorted(os.path.join(folder, n) for n in os.listdir(folder))
                subprocess.run(["cat", *paths], stdout=subprocess.DEVNULL)  # warm
                times[name].append(timed(command(folder, paths)))
                if round_ == 0:
                    from mutagen.id3 import ID3
                    titles = {ID3(p)["TIT2"].text[0] for p in paths[:8]}
                    if titles != {"TITLE One"}:
                        print("  %s: left titles %r" % (name, titles))
        bound = statistics.median(times["safe bound"])
        print("%-20s %12s %14s" % ("", "files/s", "x safe bound"))
        for name, values in times.items():
            median = statistics.median(values)
            print("%-20s %12.0f %14.2f" % (name, args.files / median, median / bound))


if __name__ == "__main__":
    main()
