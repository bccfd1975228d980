"""Real FLAC, Ogg Vorbis and Opus files, made at test time by ffmpeg (flac,
libvorbis, libopus), mutagen (with and without padding) and kid3-cli, folded by
the FLAC and Ogg tag editors (tarnwick-comment-tool), then read back by
mutagen, ffprobe and kid3-cli: the title, album and album artist are folded,
every other tag is unchanged, the audio decodes to the same samples, the size is
unchanged wherever the file had room, and no byte outside the written span
changed."""
import io
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

import mutagen
from mutagen.flac import FLAC, Padding
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

TOOL = os.environ["TARNWICK_COMMENT_TOOL"]

# Each tag as a writer gets it, with what the fold makes of it (None: stays).
TAGS = {
    "title": ("ＴＩＴＬＥ　Ｏｎｅ", "TITLE One"),
    "album": ("ＡＬＢＵＭ　２０２４", "ALBUM 2024"),
    "albumartist": ("ＴＨＥ　ＢＡＮＤ", "THE BAND"),
    "artist": ("ＡＲＴＩＳＴ", None),
    "comment": ("ＣＯＭＭＥＮＴ", None),
}
# ffmpeg's names for them.
FFMPEG_NAMES = {"albumartist": "album_artist"}
CODECS = {".flac": ["-c:a", "flac"], ".ogg": ["-c:a", "libvorbis"], ".oga": ["-c:a", "libvorbis"],
          ".opus": ["-c:a", "libopus"]}
MUTAGEN = {".flac": FLAC, ".ogg": OggVorbis, ".oga": OggVorbis, ".opus": OggOpus}


def extension(path):
    return os.path.splitext(path)[1].lower()


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def encode(path, tags=None):
    """One second of a sine through ffmpeg, with `tags` or none."""
    ext = extension(path)
    meta = []
    for name, value in (tags or {}).items():
        meta += ["-metadata", f"{FFMPEG_NAMES.get(name, name)}={value}"]
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1",
        *CODECS[ext], "-fflags", "+bitexact", *meta, path)


def ffmpeg_tagged(path):
    encode(path, {name: before for name, (before, _) in TAGS.items()})


def mutagen_tagged(padding):
    def make(path):
        encode(path)
        audio = MUTAGEN[extension(path)](path)
        for name, (before, _) in TAGS.items():
            audio[name] = before
        audio.save(padding=lambda info: padding)
    return make


def kid3_tagged(path):
    encode(path)
    run("kid3-cli", "-c", f"set title '{TAGS['title'][0]}'", "-c", f"set album '{TAGS['album'][0]}'",
        "-c", f"set albumartist '{TAGS['albumartist'][0]}'", "-c", f"set artist '{TAGS['artist'][0]}'",
        "-c", f"set comment '{TAGS['comment'][0]}'", path)


def long_comment(path):
    """A comment packet over several Ogg pages (a 100 KB field after the title)."""
    encode(path)
    audio = MUTAGEN[extension(path)](path)
    for name, (before, _) in TAGS.items():
        audio[name] = before
    audio["notes"] = "x" * 100000
    audio.save(padding=lambda info: 0)


def spellings(path):
    """The album artist in the spellings other taggers use, in odd letter case."""
    encode(path)
    audio = MUTAGEN[extension(path)](path)
    audio["Title"] = TAGS["title"][0]
    audio["Album Artist"] = "ＡＡ　１"
    audio["album_artist"] = "ＡＡ　２"
    audio["ALBUMARTIST"] = ["ＡＡ　３", "ＡＡ　４"]
    audio.save(padding=lambda info: 0)


def without_flac_padding(maker):
    """A FLAC file with its PADDING blocks taken out (mutagen and ffmpeg always
    write one), the last block flagged as last again."""
    def make(path):
        maker(path)
        data = open(path, "rb").read()
        at, blocks = 4, []
        while True:
            header = data[at]
            size = int.from_bytes(data[at + 1:at + 4], "big")
            if header & 0x7F != 1:
                blocks.append(bytearray(data[at:at + 4 + size]))
            at += 4 + size
            if header & 0x80:
                break
        for block in blocks:
            block[0] &= 0x7F
        blocks[-1][0] |= 0x80
        open(path, "wb").write(b"fLaC" + b"".join(blocks) + data[at:])
    return make


def mutagen_tags(path):
    # By the content alone (a file object without a name), as the tool decides.
    with open(path, "rb") as f:
        audio = mutagen.File(io.BytesIO(f.read()))
    return {key.lower(): list(values) for key, values in audio.tags.as_dict().items()}


def decoded_md5(path, decoder=None):
    args = ["ffmpeg", "-v", "warning"] + (["-c:a", decoder] if decoder else []) + [
        "-i", path, "-f", "md5", "-"]
    result = subprocess.run(args, check=True, capture_output=True, text=True)
    warnings = [line for line in result.stderr.splitlines() if "Guessed Channel Layout" not in line]
    return result.stdout.strip(), warnings


DECODERS = {".flac": [None], ".ogg": [None, "libvorbis"], ".opus": [None, "libopus"]}


def fold(path, *fields):
    out = subprocess.run([TOOL, "fold", path, *fields], capture_output=True, text=True)
    lines = out.stdout.splitlines()
    return out.returncode, lines


class FoldedFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarnwick-comments-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def check(self, maker, ext, expect_in_place=True, expected=None):
        folder = tempfile.mkdtemp(dir=self.dir)
        path = os.path.join(folder, "song" + ext)
        maker(path)
        os.chmod(path, 0o640)
        before = open(path, "rb").read()
        tags_before = mutagen_tags(path)
        samples = {d: decoded_md5(path, d)[0] for d in DECODERS[ext]}

        code, lines = fold(path)
        self.assertEqual(code, 0, lines)
        after = open(path, "rb").read()
        save = [line for line in lines if line.startswith("save ")]
        self.assertEqual(len(save), 1, lines)

        # What every reader shows now.
        if expected is None:
            expected = dict(tags_before)
            for name, (old, new) in TAGS.items():
                if new is not None and name in expected:
                    self.assertEqual(expected[name], [old])
                    expected[name] = [new]
        self.assertEqual(mutagen_tags(path), expected)
        probe = run("ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags",
                    "-of", "flat", path).lower()
        for name in ("title", "album"):
            if name in expected:
                self.assertIn(f'.{name}="{expected[name][0]}"'.lower(), probe)
        for name, (old, new) in TAGS.items():
            if name in tags_before:
                if new is None:
                    self.assertIn(old.lower(), probe)
                else:
                    self.assertNotIn(old, probe)
        kid3 = run("kid3-cli", "-c", "get title", "-c", "get album", "-c", "get albumartist", path)
        for name in ("title", "album", "albumartist"):
            if name in expected:
                self.assertIn(expected[name][0], kid3.splitlines())

        # The same samples, decoded with no complaint (a page with a wrong CRC is one).
        for decoder, md5 in samples.items():
            now, warnings = decoded_md5(path, decoder)
            self.assertEqual(now, md5, decoder)
            self.assertEqual(warnings, [], decoder)
        if ext == ".flac":
            # FLAC's own check of the metadata and the frames.
            run("flac", "--test", "--silent", path)

        # Only the span written changed, and the size stayed.
        kind, first, second = save[0].rsplit(" ", 2)
        if expect_in_place:
            self.assertEqual(kind, "save in place", lines)
            offset, size = int(first), int(second)
            self.assertEqual(len(after), len(before))
            self.assertEqual(after[:offset], before[:offset])
            self.assertEqual(after[offset + size:], before[offset + size:])
        else:
            self.assertEqual(kind, "save rewrite", lines)
            old_head, new_head = int(first), int(second)
            self.assertEqual(after[new_head:], before[old_head:])  # the audio, byte for byte
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)
        self.assertEqual(os.listdir(folder), ["song" + ext])

        # Folded once, nothing is left to fold.
        code, lines = fold(path)
        self.assertEqual((code, [l for l in lines if l.startswith(("changed", "save"))]), (0, []))
        self.assertEqual(open(path, "rb").read(), after)
        return lines

    def test_every_writer(self):
        makers = {"ffmpeg": ffmpeg_tagged, "mutagen padded": mutagen_tagged(1024),
                  "kid3-cli": kid3_tagged}
        for ext in (".flac", ".ogg", ".opus"):
            for name, maker in makers.items():
                with self.subTest(writer=name, ext=ext):
                    self.check(maker, ext)

    def test_no_padding(self):
        # Ogg pads the packet; FLAC, with no PADDING block, makes one of the
        # freed bytes.
        for ext in (".flac", ".ogg", ".opus"):
            with self.subTest(ext=ext):
                self.check(mutagen_tagged(0), ext)

    def test_flac_without_padding_block_gets_one(self):
        self.check(without_flac_padding(ffmpeg_tagged), ".flac")

    def test_flac_with_too_few_bytes_freed_is_rewritten(self):
        # "Ｘ" to "X" frees two bytes: too few for a PADDING block's header.
        def tag(path):
            encode(path)
            audio = FLAC(path)
            audio["title"] = "Ｘ"
            audio.save()
        make = without_flac_padding(tag)

        path = os.path.join(self.dir, "probe.flac")
        make(path)
        expected_tags = mutagen_tags(path)
        expected_tags["title"] = ["X"]
        os.remove(path)
        self.check(make, ".flac", expect_in_place=False, expected=expected_tags)

    def test_comment_over_several_pages(self):
        for ext in (".ogg", ".opus"):
            with self.subTest(ext=ext):
                path = os.path.join(self.dir, "probe" + ext)
                long_comment(path)
                pages = open(path, "rb").read().count(b"OggS")
                os.remove(path)
                self.assertGreater(pages, 4)
                self.check(long_comment, ext)

    def test_album_artist_spellings_in_any_case(self):
        for ext in (".flac", ".ogg", ".opus"):
            with self.subTest(ext=ext):
                path = os.path.join(self.dir, "probe" + ext)
                spellings(path)
                expected = mutagen_tags(path)
                os.remove(path)
                expected.update({"title": ["TITLE One"], "album artist": ["AA 1"],
                                 "album_artist": ["AA 2"], "albumartist": ["AA 3", "AA 4"]})
                self.check(spellings, ext, expected=expected)

    def test_author_only_when_named(self):
        for ext in (".flac", ".opus"):
            with self.subTest(ext=ext):
                path = os.path.join(self.dir, "artist" + ext)
                ffmpeg_tagged(path)
                code, lines = fold(path, "ARTIST")
                self.assertEqual(code, 0, lines)
                self.assertIn("changed artist", lines)
                self.assertEqual(mutagen_tags(path)["artist"], ["ARTIST"])
                os.remove(path)

    def test_clean_file_keeps_its_bytes_and_time(self):
        for ext in (".flac", ".ogg", ".opus"):
            with self.subTest(ext=ext):
                path = os.path.join(self.dir, "clean" + ext)
                encode(path, {"title": "Plain", "album": "Ｐｌａｉｎ～", "artist": "ＡＲＴＩＳＴ"})
                os.utime(path, (1000000000, 1000000000))
                before = open(path, "rb").read()
                code, lines = fold(path)
                self.assertEqual(code, 0, lines)
                self.assertIn("changed album", lines)
                os.remove(path)
                encode(path, {"title": "Plain", "album": "Plain～", "artist": "ＡＲＴＩＳＴ"})
                os.utime(path, (1000000000, 1000000000))
                before = open(path, "rb").read()
                code, lines = fold(path)
                self.assertEqual((code, [l for l in lines if l.startswith(("changed", "save"))]),
                                 (0, []))
                self.assertEqual(open(path, "rb").read(), before)
                self.assertEqual(os.stat(path).st_mtime, 1000000000)
                os.remove(path)


if __name__ == "__main__":
    unittest.main()
