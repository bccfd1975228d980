"""tarnwick-fold on real MP3 files: tags from ffmpeg, mutagen and kid3-cli
beside a Windows Media file, in a folder walk and named; every copy by
default, --first-copy, --tag, a dry run, the values that ID3v2 leaves, and a
second run that finds everything clean. Afterwards mutagen, ffprobe and
kid3-cli read the folded values, the size is the same, every byte after the
tag is the same and the audio decodes to the same samples."""

import os
import subprocess
import unittest
import zlib

from mutagen.id3 import ID3, TIT2, TALB

import id3_files as F
from realfiles_test import Id3Case, decode_md5, ffprobe_tags, frames_of, kid3_get

FOLD = os.environ.get("TARNWICK_FOLD", "")


def wma(path):
    F.run("ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
          "sine=duration=1", "-c:a", "wmav2", "-metadata", "title=" + F.TITLE, "-f", "asf", path)


class FoldToolCase(Id3Case):
    def fold(self, *args, cwd=None):
        done = subprocess.run([FOLD, *args], capture_output=True, timeout=60, cwd=cwd or self.tmp)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def snapshot(self, path):
        with open(path, "rb") as f:
            data = f.read()
        return data, decode_md5(path)

    def assert_same_audio(self, path, before):
        data, md5 = before
        with open(path, "rb") as f:
            now = f.read()
        self.assertEqual(len(now), len(data), path)
        if data[:3] == b"ID3":  # ASF files: the ASF tests check their bytes
            size = F.tag_size(data)
            self.assertEqual(now[size:], data[size:], path)
        self.assertEqual(decode_md5(path), md5, path)


class FoldTool(FoldToolCase):
    def library(self):
        lib = self.path("lib")
        os.makedirs(os.path.join(lib, "sub"))
        F.ffmpeg_mp3(os.path.join(lib, "01 ffmpeg23.mp3"), 3)
        F.ffmpeg_mp3(os.path.join(lib, "02 ffmpeg24.MP3"), 4)
        F.mutagen_mp3(os.path.join(lib, "sub", "03 mutagen.mp3"), self.audio, 4, 1, 200)
        F.kid3_mp3(os.path.join(lib, "sub", "04 kid3.Mp3"), self.audio)
        wma(os.path.join(lib, "05 song.wma"))
        # The content decides, not the name.
        F.ffmpeg_mp3(os.path.join(lib, "06 really mp3.wma"), 3)
        wma(os.path.join(lib, "07 really wma.mp3"))
        with open(os.path.join(lib, "08 notes.mp3"), "wb") as f:
            f.write(b"not a media file")
        return lib

    def test_a_library_walk_folds_mp3_and_wma_by_content(self):
        lib = self.library()
        names = sorted(os.path.relpath(os.path.join(d, n), self.tmp)
                       for d, _, files in os.walk(lib) for n in files)
        before = {n: self.snapshot(self.path(n)) for n in names if "notes" not in n}
        frames = {n: frames_of(self.path(n)) for n in names if "ffmpeg" in n or "mutagen" in n}

        code, out, err = self.fold("-n", "-j", "1", "lib")
        self.assertEqual(code, 0, err)
        for n, (data, _) in before.items():
            with open(self.path(n), "rb") as f:
                self.assertEqual(f.read(), data, "a dry run wrote " + n)
        dry = out

        code, out, err = self.fold("-j", "4", "lib")
        self.assertEqual(code, 0, err)
        self.assertEqual(out, dry)  # a dry run says what a run does
        lines = out.splitlines()
        self.assertEqual(len(lines), 7, out)
        self.assertIn("lib/01 ffmpeg23.mp3\tTitle: ＴＩＴＬＥ　Ｏｎｅ → TITLE One\t"
                      "WM/AlbumTitle: ＡＬＢＵＭ　２０２４ → ALBUM 2024\t"
                      "WM/AlbumArtist: ＴＨＥ　ＢＡＮＤ → THE BAND", lines)
        self.assertIn("lib/07 really wma.mp3\tTitle (Content Description): ＴＩＴＬＥ　Ｏｎｅ → "
                      "TITLE One\ttitle (Extended Content Description)", out)
        self.assertIn("lib/06 really mp3.wma\tTitle: ＴＩＴＬＥ　Ｏｎｅ → TITLE One\t"
                      "WM/AlbumTitle: ＡＬＢＵＭ　２０２４ → ALBUM 2024", out)
        self.assertIn("lib/sub/03 mutagen.mp3\tTitle: ＴＩＴＬＥ　Ｏｎｅ → TITLE One\t"
                      "WM/AlbumTitle (frame 1): ＡＬＢＵＭ　２０２４ → ALBUM 2024\t"
                      "WM/AlbumTitle (frame 1, value 2): Ｄｉｓｃ　２ → Disc 2", out)
        self.assertIn("lib/08 notes.mp3: not a media file", err)
        self.assertIn("changed 7 (0 of them with tags left), already clean 0, "
                      "unchanged with tags left 0, passed over 1, failed 0", err)

        for n, snap in before.items():
            self.assert_same_audio(self.path(n), snap)
        for n, old in frames.items():
            now = frames_of(self.path(n))
            self.assertEqual(set(now), set(old), n)
            for key, value in old.items():
                expect = [F.fold(v) for v in value] if key in ("TIT2", "TALB", "TPE2") else value
                self.assertEqual(now[key], expect, (n, key))
        for n in ("lib/01 ffmpeg23.mp3", "lib/02 ffmpeg24.MP3", "lib/sub/04 kid3.Mp3"):
            self.assertEqual(ffprobe_tags(self.path(n))["title"], "TITLE One", n)
            self.assertEqual(kid3_get(self.path(n), "albumartist"), "THE BAND", n)
            self.assertEqual(kid3_get(self.path(n), "artist"), "ＡＲＴＩＳＴ", n)

        code, out, err = self.fold("lib")
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn("changed 0 (0 of them with tags left), already clean 7,", err)

    def test_a_run_is_undone_byte_for_byte(self):
        # In place (UTF-16) and laid out again into the padding (UTF-8), at -j 4.
        lib = self.library()
        journal = self.path("run.journal")
        names = sorted(os.path.join(d, n) for d, _, files in os.walk(lib) for n in files)
        before = {n: self.read(n) for n in names}
        code, out, err = self.fold("-j", "4", "--journal", journal, "lib")
        self.assertEqual(code, 0, err)
        self.assertEqual(len(out.splitlines()), 7, out)
        self.assertNotEqual(self.read(os.path.join(lib, "02 ffmpeg24.MP3")),
                            before[os.path.join(lib, "02 ffmpeg24.MP3")])
        code, out, err = self.fold("--undo", journal, "--no-journal")
        self.assertEqual(code, 0, err)
        self.assertEqual(len(out.splitlines()), 7, out)
        for n in names:
            self.assertEqual(self.read(n), before[n], n)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_first_copy_every_copy_and_tag(self):
        path = self.path("song.mp3")
        F.mutagen_mp3(path, self.audio, 4, 3, 64)
        tags = ID3(path)
        tags.add(TALB(encoding=3, text=["ＡＬＢＵＭ", "ＤＩＳＣ　２"]))
        tags.save(path, v2_version=4, v1=0, padding=lambda info: 64)
        snap = self.snapshot(path)

        code, out, err = self.fold("-n", "--first-copy", "song.mp3")
        self.assertEqual(code, 0, err)
        self.assertIn("WM/AlbumTitle: ＡＬＢＵＭ → ALBUM", out)
        self.assertNotIn("ＤＩＳＣ", out)
        code, out, err = self.fold("--first-copy", "--tag", "TPE1", "song.mp3")
        self.assertEqual(code, 0, err)
        self.assertIn("Author: ＡＲＴＩＳＴ → ARTIST", out)
        tags = ID3(path)
        self.assertEqual(tags["TALB"].text, ["ALBUM", "ＤＩＳＣ　２"])
        self.assertEqual(tags["TPE1"].text, ["ARTIST"])

        code, out, err = self.fold("--tag", "Author", "song.mp3")  # every copy
        self.assertEqual(code, 0, err)
        # The one change: its place is not needed to tell it.
        self.assertEqual(out, "song.mp3\tWM/AlbumTitle: ＤＩＳＣ　２ → DISC 2\n")
        self.assertEqual(ID3(path)["TALB"].text, ["ALBUM", "DISC 2"])
        self.assert_same_audio(path, snap)


class LeftByTheFormat(FoldToolCase):
    """Values that ID3v2 cannot take the fold of are said and left; the file
    keeps its bytes for them."""

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def build(self, name, tag_bytes, tail=b""):
        path = self.path(name)
        F.with_audio(path, tag_bytes + self.audio[:0], self.audio + tail)
        return path

    def test_left_values_are_said_by_a_dry_run_and_a_run(self):
        frame = lambda fid, enc, text, flags=0: F.frame(4, fid, F.text_data(enc, [text]), flags)
        v1 = b"TAG" + "ﾀｲﾄﾙ".encode("shift_jis").ljust(30, b"\0") + b"\0" * 94 + b"\x0c"
        utf8 = F.text_data(3, [F.TITLE])
        files = {
            "footer.mp3": (F.tag(4, [frame("TIT2", 3, F.TITLE)], footer=True), b"",
                           "Title, no room in the tag (a footer, and no padding)"),
            "unsync.mp3": (F.tag(3, [F.frame(3, "TIT2", F.text_data(1, ["Ａ　"]))], 10, flags=0x80),
                           b"", "Title, unsynchronised tag (the change would need it redone)"),
            "readonly.mp3": (F.tag(4, [frame("TIT2", 3, F.TITLE, 0x1000)], 10), b"",
                             "Title, read-only frame"),
            "compressed.mp3": (F.tag(4, [F.frame(4, "TIT2", F.syncsafe(len(utf8)) + zlib.compress(utf8),
                                                 0x0009)], 10), b"", "Title, compressed frame"),
            "encrypted.mp3": (F.tag(4, [F.frame(4, "TIT2", b"\x80" + utf8, 0x0004)], 10), b"",
                              "Title, encrypted frame"),
            "v1.mp3": (F.tag(4, [frame("TALB", 1, "ok")], 10), v1,
                       "Title, ID3v1 tag left as it is (its encoding is not known)"),
        }
        for name, (tag_bytes, tail, _) in files.items():
            self.build(name, tag_bytes, tail)
        before = {n: self.read(n) for n in files}
        for args in (["-n"], []):
            code, out, err = self.fold(*args, *sorted(files))
            self.assertEqual((code, out), (0, ""), err)
            for name, (_, _, reason) in files.items():
                self.assertIn("tarnwick-fold: %s: left as it is: %s\n" % (name, reason), err)
            self.assertIn("unchanged with tags left %d," % len(files), err)
        for name in files:
            self.assertEqual(self.read(name), before[name], name)

    def test_a_later_tag_is_read_and_never_changed(self):
        # An appended tag (a footer at the end) and the tag a SEEK frame points
        # to: their values are said as left, and no byte after the first tag
        # changes.
        import struct
        first = F.tag(4, [F.frame(4, "TIT2", F.text_data(3, [F.TITLE]))], 20)
        appended = F.tag(4, [F.frame(4, "TIT2", F.text_data(1, ["ＡＰＰ"]))], footer=True)
        F.with_audio(self.path("appended.mp3"), first, self.audio + appended)
        target = F.tag(4, [F.frame(4, "TALB", F.text_data(3, ["ＳＥＥＫ"]))], 0)
        seeking = F.tag(4, [F.frame(4, "TIT2", F.text_data(3, ["ok"])),
                            F.frame(4, "SEEK", struct.pack(">I", len(self.audio)))], 10)
        F.with_audio(self.path("seek.mp3"), seeking, self.audio + target)
        before = {n: self.read(n) for n in ("appended.mp3", "seek.mp3")}
        code, out, err = self.fold("appended.mp3", "seek.mp3")
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "appended.mp3\tTitle (frame 1): ＴＩＴＬＥ　Ｏｎｅ → TITLE One\n")
        self.assertIn("appended.mp3: left as it is: Title (later tag), a second ID3v2 tag, which "
                      "is never changed\n", err)
        self.assertIn("seek.mp3: left as it is: WM/AlbumTitle, a second ID3v2 tag, which is "
                      "never changed\n", err)
        self.assertEqual(self.read("seek.mp3"), before["seek.mp3"])
        after = self.read("appended.mp3")
        self.assertEqual(after[len(first):], before["appended.mp3"][len(first):])

    def test_damaged_tags_are_passed_over_in_a_walk(self):
        lib = self.path("lib")
        os.makedirs(lib)
        good = F.tag(4, [F.frame(4, "TIT2", F.text_data(3, [F.TITLE]))], 10)
        bad = bytearray(good)
        bad[14:18] = F.syncsafe(4000)  # the frame runs past the tag
        F.with_audio(os.path.join(lib, "bad.mp3"), bytes(bad), self.audio)
        code, out, err = self.fold("lib")
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn("lib/bad.mp3: damaged header", err)
        with open(os.path.join(lib, "bad.mp3"), "rb") as f:
            self.assertEqual(f.read(), bytes(bad) + self.audio)


if __name__ == "__main__":
    unittest.main()
