"""The FLAC, Ogg Vorbis and Opus benchmark: tarnwick-fold against mutagen and
TagLib on fresh copies of the same files (ffmpeg's, one second each, every one
needing the fold), one format at a time. Prints, for each contender, the
median time of the rounds, per file, and what the saves did to the files: how
many changed size, and how many bytes differ from the original per file.
Asserts nothing.

Usage: /usr/bin/python3 measure.py --build DIR [--files N] [--rounds N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CODECS = {"flac": "flac", "ogg": "libvorbis", "opus": "libopus"}
TAGS = {"title": "ＴＩＴＬＥ　Ｏｎｅ", "album": "ＡＬＢＵＭ　２０２４", "album_artist": "ＴＨＥ　ＢＡＮＤ",
        "artist": "ＡＲＴＩＳＴ"}


def make_corpus(root, files):
    for ext, codec in CODECS.items():
        folder = os.path.join(root, ext)
        if os.path.isdir(folder) and len(os.listdir(folder)) == files:
            continue
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        base = os.path.join(root, "base." + ext)
        meta = []
        for name, value in TAGS.items():
            meta += ["-metadata", "%s=%s" % (name, value)]
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1",
                        "-c:a", codec, "-fflags", "+bitexact", *meta, base], check=True)
        for i in range(files):
            shutil.copyfile(base, os.path.join(folder, "%05d.%s" % (i, ext)))


def contenders(build):
    fold = os.path.join(build, "cli", "tarnwick-fold")
    taglib = os.path.join(build, "bench", "comments", "taglib_comment_fold")
    mutagen = [sys.executable, os.path.join(HERE, "mutagen_comment_fold.py")]
    found = [("tarnwick-fold -j 1", lambda folder, paths: [fold, "-q", "-j", "1", folder]),
             ("tarnwick-fold", lambda folder, paths: [fold, "-q", folder]),
             ("mutagen", lambda folder, paths: mutagen + paths)]
    if os.path.exists(taglib):
        found.append(("TagLib", lambda folder, paths: [taglib] + paths))
    return found


def differing(a, b):
    if len(a) != len(b):
        return None
    return sum(x != y for x, y in zip(a, b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    root = os.path.join(args.build, "bench-comments")
    corpus = os.path.join(root, "corpus")
    make_corpus(corpus, args.files)
    work = os.path.join(root, "work")
    print("%d files per format, %d rounds, medians" % (args.files, args.rounds))
    print("%-6s %-20s %10s %10s %12s %14s" % ("format", "contender", "seconds", "µs/file",
                                             "size changed", "bytes differ"))
    for ext in CODECS:
        source = os.path.join(corpus, ext)
        original = open(os.path.join(source, sorted(os.listdir(source))[0]), "rb").read()
        for name, command in contenders(args.build):
            times = []
            for _ in range(args.rounds):
                shutil.rmtree(work, ignore_errors=True)
                shutil.copytree(source, work)
                paths = [os.path.join(work, n) for n in sorted(os.listdir(work))]
                start = time.perf_counter()
                done = subprocess.run(command(work, paths), capture_output=True)
                times.append(time.perf_counter() - start)
                if done.returncode != 0:
                    print("  %s failed: %s" % (name, done.stderr.decode()[-300:]))
            results = [open(p, "rb").read() for p in paths]
            diffs = [differing(original, r) for r in results]
            resized = sum(d is None for d in diffs)
            same_size = [d for d in diffs if d is not None]
            median = statistics.median(times)
            print("%-6s %-20s %10.3f %10.1f %12d %14s" % (
                ext, name, median, median / len(paths) * 1e6, resized,
                "%.1f" % statistics.mean(same_size) if same_size else "-"))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
