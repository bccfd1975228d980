"""tarnwick-fold.exe under Wine and tarnwick-fold on Linux, each walking a
folder of the same FLAC, Ogg Vorbis and Opus files (ffmpeg's, mutagen's with
and without padding, and a FLAC file with no room, which both write again
beside itself through their own file layer), leave byte-identical files and
print the same change lines; and tarnwick-fold.exe --undo gives back every
byte of each, the file it wrote anew too."""

import os
import shutil
import subprocess

from mutagen.flac import FLAC
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

from wine_case import WineCase
import wine_env

FOLD_EXE = os.environ.get("TARNWICK_FOLD_EXE", "")
LINUX_FOLD = os.environ.get("TARNWICK_LINUX_FOLD", "")
CODECS = {".flac": "flac", ".ogg": "libvorbis", ".opus": "libopus"}
TAGS = {"title": "ＴＩＴＬＥ　Ｏｎｅ", "album": "ＡＬＢＵＭ", "album_artist": "ＴＨＥ　ＢＡＮＤ",
        "artist": "ＡＲＴＩＳＴ"}


def encode(path, tags):
    meta = []
    for name, value in tags.items():
        meta += ["-metadata", "%s=%s" % (name, value)]
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1",
                    "-c:a", CODECS[os.path.splitext(path)[1]], "-fflags", "+bitexact", *meta, path],
                   check=True)


def retagged(path, kind, padding):
    encode(path, {})
    audio = kind(path)
    audio["TITLE"] = TAGS["title"]
    audio["ALBUM ARTIST"] = TAGS["album_artist"]
    audio.save(padding=lambda info: padding)


def no_room(path):
    """FLAC with no PADDING block whose fold frees two bytes."""
    encode(path, {"title": "Ｘ"})
    data = open(path, "rb").read()
    at, blocks = 4, []
    while True:
        header, size = data[at], int.from_bytes(data[at + 1:at + 4], "big")
        if header & 0x7F != 1:
            blocks.append(bytearray(data[at:at + 4 + size]))
        at += 4 + size
        if header & 0x80:
            break
    for block in blocks:
        block[0] &= 0x7F
    blocks[-1][0] |= 0x80
    open(path, "wb").write(b"fLaC" + b"".join(blocks) + data[at:])


class SameCommentResults(WineCase):
    def make(self, folder):
        os.makedirs(folder)
        for ext in CODECS:
            encode(os.path.join(folder, "ffmpeg" + ext), TAGS)
        retagged(os.path.join(folder, "mutagen.ogg"), OggVorbis, 0)
        retagged(os.path.join(folder, "mutagen.opus"), OggOpus, 200)
        retagged(os.path.join(folder, "mutagen.flac"), FLAC, 0)
        no_room(os.path.join(folder, "tight.flac"))

    def test_the_same_bytes_and_lines(self):
        if not FOLD_EXE or not LINUX_FOLD:
            self.fail("tarnwick-fold.exe or tarnwick-fold not built")
        linux = os.path.join(self.tmp, "linux")
        self.make(linux)
        windows = os.path.join(self.tmp, "windows")
        shutil.copytree(linux, windows)
        names = sorted(os.listdir(linux))
        before = {name: open(os.path.join(linux, name), "rb").read() for name in names}
        on_linux = subprocess.run([LINUX_FOLD, "-j", "1", "--tag", "ARTIST", "linux"],
                                  capture_output=True, timeout=60, cwd=self.tmp)
        journal = os.path.join(self.tmp, "run.journal")
        on_windows = subprocess.run(["wine", FOLD_EXE, "-j", "1", "--tag", "ARTIST", "--journal",
                                     wine_env.windows_path(journal), wine_env.windows_path(windows)],
                                    env=self.wine.env, capture_output=True, timeout=120)
        for done in (on_linux, on_windows):
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        lines = on_linux.stdout.decode().splitlines()
        self.assertEqual(len(lines), len(names), on_linux.stdout)
        # The same change after each file's own name.
        self.assertEqual([line.split("\t", 1)[1] for line in on_windows.stdout.decode().splitlines()],
                         [line.split("\t", 1)[1] for line in lines])
        for name in names:
            with self.subTest(name):
                folded = open(os.path.join(linux, name), "rb").read()
                self.assertNotEqual(folded, before[name])
                self.assertEqual(open(os.path.join(windows, name), "rb").read(), folded)
        self.assertEqual(sorted(os.listdir(windows)), names)  # nothing left beside them
        self.assertEqual(os.path.getsize(os.path.join(windows, "tight.flac")),
                         len(before["tight.flac"]) - 2)

        self.assertUndone(FOLD_EXE, journal, windows, before)


if __name__ == "__main__":
    import unittest
    unittest.main()
