"""The ID3v2 editor's fold on real MP3 files: tags written by ffmpeg, mutagen
and kid3-cli, and tags built here (2.2, unsynchronisation, plain 2.4 sizes, a
footer), read back by mutagen, ffprobe and kid3-cli. The tag keeps its size,
no byte after it changes, and the audio decodes to the same samples."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from mutagen.id3 import ID3

import id3_files as F

TOOL = os.environ.get("TARNWICK_ID3_FOLD", "")
FOLDED_FRAMES = {"TIT2", "TALB", "TPE2"}


def decode_md5(path):
    out = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a",
                          "-f", "md5", "-"], capture_output=True, check=True, timeout=60)
    return out.stdout


def ffprobe_tags(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json",
                          path], capture_output=True, check=True, timeout=60)
    return {k.lower(): v for k, v in json.loads(out.stdout)["format"].get("tags", {}).items()}


def kid3_get(path, field):
    out = subprocess.run(["kid3-cli", "-c", "get %s" % field, path], capture_output=True,
                         check=True, timeout=60)
    return out.stdout.decode().strip()


def frames_of(path):
    """Every frame as mutagen reads it: {key: text or repr}."""
    tags = ID3(path)
    return {key: (list(f.text) if hasattr(f, "text") else repr(f)) for key, f in tags.items()}


class Id3Case(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(TOOL, os.X_OK), "TARNWICK_ID3_FOLD: %r" % TOOL)
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-id3-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.audio_path = os.path.join(self.tmp, "bare.mp3")
        F.bare_mp3(self.audio_path)
        with open(self.audio_path, "rb") as f:
            self.audio = f.read()

    def path(self, name):
        return os.path.join(self.tmp, name)

    def fold_tool(self, path, *frames):
        args = [TOOL]
        for frame in frames:
            args += ["--frame", frame]
        return subprocess.run(args + [path], capture_output=True, timeout=30)

    def assert_folded(self, path, expect_changed=True, read_back=("mutagen",)):
        """Folds `path` and checks every guarantee; returns the tool's output."""
        with open(path, "rb") as f:
            before = f.read()
        frames_before = frames_of(path) if "mutagen" in read_back else None
        md5_before = decode_md5(path)
        done = self.fold_tool(path)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(path, "rb") as f:
            after = f.read()
        size = F.tag_size(before)
        self.assertEqual(len(after), len(before))
        self.assertEqual(after[size:], before[size:], "a byte after the tag changed")
        self.assertEqual(F.tag_size(after), size)
        self.assertEqual(after != before, expect_changed, done.stdout)
        self.assertEqual(decode_md5(path), md5_before)
        if frames_before is not None:
            frames_after = frames_of(path)
            self.assertEqual(set(frames_after), set(frames_before))
            for key, value in frames_before.items():
                if key in FOLDED_FRAMES and expect_changed:
                    self.assertEqual(frames_after[key], [F.fold(v) for v in value], key)
                else:
                    self.assertEqual(frames_after[key], value, key)
        return done.stdout.decode()


class ToolFiles(Id3Case):
    def test_ffmpeg_v23_utf16_and_v24_utf8(self):
        for version in (3, 4):
            with self.subTest(version=version):
                path = self.path("ffmpeg%d.mp3" % version)
                F.ffmpeg_mp3(path, version)
                with open(path, "rb") as f:
                    self.assertEqual(f.read()[3], version)
                self.assert_folded(path)
                tags = ffprobe_tags(path)
                self.assertEqual(tags["title"], "TITLE One")
                self.assertEqual(tags["album"], "ALBUM 2024")
                self.assertEqual(tags["album_artist"], "THE BAND")
                self.assertEqual(tags["artist"], "ＡＲＴＩＳＴ")  # not asked for
                self.assertEqual(kid3_get(path, "title"), "TITLE One")

    def test_mutagen_every_encoding_with_and_without_padding(self):
        for version, encoding in ((3, 1), (4, 1), (4, 2), (4, 3)):
            for padding in (0, 1024):
                with self.subTest(version=version, encoding=encoding, padding=padding):
                    path = self.path("m%d%d%d.mp3" % (version, encoding, padding))
                    F.mutagen_mp3(path, self.audio, version, encoding, padding)
                    self.assert_folded(path)
                    self.assertEqual(ffprobe_tags(path)["title"], "TITLE One")
                    # Two values in 2.4 (see mutagen_mp3), both folded.
                    self.assertEqual(kid3_get(path, "album"),
                                     "ALBUM 2024|Disc 2" if version == 4 else "ALBUM 2024")

    def test_mutagen_latin1_is_never_changed(self):
        for version in (3, 4):
            with self.subTest(version=version):
                path = self.path("latin%d.mp3" % version)
                F.mutagen_mp3(path, self.audio, version, 1, 100)
                tags = ID3(path)
                from mutagen.id3 import TIT2
                tags.add(TIT2(encoding=0, text=["Title ÿ"]))
                tags.save(path, v2_version=version, v1=0, padding=lambda info: 100)
                self.assert_folded(path)
                self.assertEqual(ID3(path)["TIT2"].text, ["Title ÿ"])

    def test_kid3_cli(self):
        path = self.path("kid3.mp3")
        F.kid3_mp3(path, self.audio)
        self.assert_folded(path)
        self.assertEqual(kid3_get(path, "title"), "TITLE One")
        self.assertEqual(kid3_get(path, "albumartist"), "THE BAND")
        self.assertEqual(ffprobe_tags(path)["album"], "ALBUM 2024")

    def test_author_with_a_frame_name_or_its_windows_media_name(self):
        for name in ("TPE1", "Author"):
            with self.subTest(name=name):
                path = self.path("author.mp3")
                F.mutagen_mp3(path, self.audio, 4, 3, 64)
                done = self.fold_tool(path, name)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(ID3(path)["TPE1"].text, ["ARTIST"])
                self.assertEqual(ID3(path)["COMM::jpn"].text, ["ＣＯＭＭＥＮＴ"])

    def test_clean_file_keeps_bytes_and_time(self):
        path = self.path("clean.mp3")
        F.mutagen_mp3(path, self.audio, 4, 3, 64)
        self.assert_folded(path)
        stamp = os.stat(path).st_mtime_ns
        self.assert_folded(path, expect_changed=False)
        self.assertEqual(os.stat(path).st_mtime_ns, stamp)


class BuiltTags(Id3Case):
    """Tags that the tools do not write, each with real audio after it."""

    def build(self, name, tag_bytes):
        path = self.path(name)
        F.with_audio(path, tag_bytes, self.audio)
        return path

    def frames(self, version, encoding, ids=("TIT2", "TALB", "TPE2")):
        values = [F.TITLE, F.ALBUM, F.ARTIST]
        return [F.frame(version, fid, F.text_data(encoding, [v])) for fid, v in zip(ids, values)]

    def test_v22_three_character_frames(self):
        path = self.build("v22.mp3", F.tag(2, self.frames(2, 1, ("TT2", "TAL", "TP2")), 50))
        self.assert_folded(path)
        tags = ID3(path)  # mutagen turns 2.2 frames into 2.4 names
        self.assertEqual(tags["TIT2"].text, ["TITLE One"])
        self.assertEqual(tags["TPE2"].text, ["THE BAND"])

    def test_utf16_big_endian_byte_order_mark_and_several_values(self):
        data = F.text_data("1be", [F.TITLE, "ｓｅｃｏｎｄ"])
        path = self.build("be.mp3", F.tag(3, [F.frame(3, "TIT2", data)], 20))
        self.assert_folded(path, read_back=())
        self.assertEqual(ID3(path)["TIT2"].text, ["TITLE One", "second"])

    def test_v24_plain_frame_sizes(self):
        # Sizes of 128 bytes and more, written as plain integers.
        long_title = F.TITLE * 10
        frames = [F.frame(4, "TIT2", F.text_data(3, [long_title]), plain_size=True),
                  F.frame(4, "TALB", F.text_data(3, [F.ALBUM]), plain_size=True)]
        path = self.build("itunes.mp3", F.tag(4, frames, 30))
        done = self.fold_tool(path)
        self.assertEqual(done.returncode, 0, done.stdout)
        tags = ID3(path)
        self.assertEqual(tags["TIT2"].text, [F.fold(long_title)])
        self.assertEqual(tags["TALB"].text, ["ALBUM 2024"])

    def test_v23_whole_tag_unsynchronisation(self):
        # U+FF21 U+FF42 in UTF-16LE: 21 FF 42 FF, no zero inserted; folding keeps
        # the layout. U+FF21 then U+3000: 21 FF 00 30, a zero inserted after the
        # FF that the fold would have to remove: left.
        ok = F.frame(3, "TIT2", F.text_data(1, ["ＡＢ"]))
        left = F.frame(3, "TALB", F.text_data(1, ["Ａ　"]))
        path = self.build("unsync.mp3", F.tag(3, [ok, left], 10, flags=0x80))
        out = self.assert_folded(path, read_back=())
        self.assertIn("TALB: left: unsynchronised", out)
        tags = ID3(path)
        self.assertEqual(tags["TIT2"].text, ["AB"])
        self.assertEqual(tags["TALB"].text, ["Ａ　"])

    def test_v24_unsynchronised_utf8_frame_is_left(self):
        data = F.unsynchronise(F.text_data(3, [F.TITLE]))
        path = self.build("unsync24.mp3", F.tag(4, [F.frame(4, "TIT2", data, flags=0x0002)], 10))
        out = self.assert_folded(path, expect_changed=False, read_back=())
        self.assertIn("TIT2: left: unsynchronised", out)

    def test_footer(self):
        # UTF-16 keeps every length: folded. UTF-8 shrinks, and a tag with a
        # footer has no padding: left.
        utf16 = self.build("footer16.mp3", F.tag(4, self.frames(4, 1), footer=True))
        self.assert_folded(utf16, read_back=())
        self.assertEqual(ID3(utf16)["TIT2"].text, ["TITLE One"])
        utf8 = self.build("footer8.mp3", F.tag(4, self.frames(4, 3), footer=True))
        out = self.assert_folded(utf8, expect_changed=False, read_back=())
        self.assertIn("TIT2: left: no room", out)

    def test_utf8_without_padding_gives_the_freed_bytes_to_new_padding(self):
        path = self.build("nopad.mp3", F.tag(4, self.frames(4, 3), 0))
        self.assert_folded(path)
        with open(path, "rb") as f:
            data = f.read()
        size = F.tag_size(data)
        self.assertTrue(data[size - 10:size] == b"\0" * 10)

    def test_compressed_encrypted_and_read_only_frames_are_left(self):
        for flags, why in ((0x0008 | 0x0001, "compressed"), (0x0004, "encrypted"),
                           (0x1000, "read-only")):
            with self.subTest(why=why):
                data = F.text_data(3, [F.TITLE])
                if flags & 0x0001:
                    data = F.syncsafe(len(data)) + data
                if flags & 0x0004:
                    data = b"\x80" + data
                path = self.build("held.mp3", F.tag(4, [F.frame(4, "TIT2", data, flags=flags)], 10))
                done = self.fold_tool(path)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), F.tag(4, [F.frame(4, "TIT2", data, flags=flags)], 10)
                                     + self.audio)
                if why == "read-only":
                    self.assertIn(b"TIT2: left: read-only", done.stdout)

    def test_v1_tag_and_appended_tag_are_left_and_noticed(self):
        v1 = b"TAG" + "ﾀｲﾄﾙ".encode("shift_jis").ljust(30, b"\0") + b"\0" * 94 + b"\xff"
        path = self.path("v1.mp3")
        appended = F.tag(4, self.frames(4, 1), footer=True)
        with open(path, "wb") as f:
            f.write(F.tag(4, self.frames(4, 3), 20) + self.audio + appended + v1)
        with open(path, "rb") as f:
            before = f.read()
        done = self.fold_tool(path)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"notice: ID3v1 tag left as it is", done.stdout)
        self.assertIn(b"notice: appended tag left as it is", done.stdout)
        with open(path, "rb") as f:
            after = f.read()
        size = F.tag_size(before)
        self.assertEqual(after[size:], before[size:])
        self.assertNotEqual(after[:size], before[:size])


if __name__ == "__main__":
    unittest.main()
