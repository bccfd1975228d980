"""tarnwick-fold --every-copy on a corpus of real files and hand-made layouts.

The corpus holds files that ffmpeg, mutagen and kid3-cli wrote, and layouts
made from them with one header rewrite: a second Content Description, a
second Metadata Library value, the Metadata Object, a value at stream 1, names
in lower case, and 4 KB values. Before the run the independent readers
(ffprobe, mutagen, kid3-cli) show full-width text in the title, album or
album artist of every file; after it they show none. Every byte that changed
(cmp -l) is one byte of a folded unit, and a dry run lists exactly the changes
that the real run then makes.

Run by ctest with TARNWICK_FOLD, TARNWICK_REAL_FILES and PYTHONPATH
(tests/fixtures) in the environment.
"""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import asf_file
import asf_fixtures
import asf_guids
from mutagen.asf import ASF, ASFUnicodeAttribute

PROGRAM = os.environ["TARNWICK_FOLD"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]

WIDE = "ＷＩＤＥ　ｔｅｘｔ"  # folds to "WIDE text"
LONG = "Ｌ" * 2047 + "　"      # 4098 bytes with its NUL


def real(name):
    with open(os.path.join(REAL_FILES, name), "rb") as f:
        return f.read()


def cd(title):
    lengths = [len(asf_file.utf16(title))] + [0] * 4
    return asf_file.obj(asf_guids.CONTENT_DESCRIPTION,
                        struct.pack("<5H", *lengths) + asf_file.utf16(title))


def records(guid, entries):
    """A Metadata or Metadata Library object of (language, stream, name, text)."""
    body = struct.pack("<H", len(entries))
    for language, stream, name, text in entries:
        raw_name, value = asf_file.utf16(name), asf_file.utf16(text)
        body += struct.pack("<HHHHI", language, stream, len(raw_name), asf_file.STRING,
                            len(value)) + raw_name + value
    return asf_file.obj(guid, body)


def raw_records(guid, raw_name, text):
    """A Metadata or Metadata Library object with one record whose stored name
    is `raw_name`, bytes as they are."""
    value = asf_file.utf16(text)
    return asf_file.obj(guid, struct.pack("<HHHHHI", 1, 0, 0, len(raw_name), asf_file.STRING,
                                          len(value)) + raw_name + value)


def raw_descriptor(raw_name, text):
    """An Extended Content Description with one descriptor named `raw_name`."""
    value = asf_file.utf16(text)
    return asf_file.obj(asf_guids.EXTENDED_CONTENT_DESCRIPTION,
                        struct.pack("<HH", 1, len(raw_name)) + raw_name +
                        struct.pack("<HH", asf_file.STRING, len(value)) + value)


def named(raw_name):
    """ffmpeg's clean file with a descriptor and a Metadata Library record
    named `raw_name`, each holding WIDE."""
    with_record = asf_file.add_to_extension(
        real("ffmpeg_clean.wma"), [raw_records(asf_guids.METADATA_LIBRARY, raw_name, WIDE)])
    return asf_file.add_top_level(with_record, [raw_descriptor(raw_name, WIDE)])


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def mutagen_two_artists(path):
    """mutagen's layout: an album artist in the ECD and a second one in the
    Metadata Library."""
    shutil.copyfile(os.path.join(REAL_FILES, "ffmpeg_clean.wma"), path)
    f = ASF(path)
    f["Title"] = [ASFUnicodeAttribute(WIDE)]
    f["WM/AlbumTitle"] = [ASFUnicodeAttribute("ＡＬＢＵＭ")]
    f["WM/AlbumArtist"] = [ASFUnicodeAttribute("ＦＩＲＳＴ"),
                           ASFUnicodeAttribute("ＳＥＣＯＮＤ", language=0)]
    f.save()


def ffmpeg_long_values(path):
    asf_fixtures.Maker(os.path.dirname(path)).ffmpeg_tagged(
        os.path.join(REAL_FILES, "ffmpeg_clean.wma"), path,
        {"Title": LONG, "WM/AlbumTitle": LONG, "WM/AlbumArtist": LONG})


# (file, how it is made)
CORPUS = [
    ("ffmpeg.wma", lambda p: write(p, real("ffmpeg_fullwidth.wma"))),
    ("ffmpeg.wmv", lambda p: write(p, real("ffmpeg_video.wmv"))),
    ("kid3.wma", lambda p: write(p, real("kid3_fullwidth.wma"))),
    ("mutagen.wma", lambda p: write(p, real("mutagen_library.wma"))),
    ("mutagen_two_artists.wma", mutagen_two_artists),
    ("two_content_descriptions.wma",
     lambda p: write(p, asf_file.add_top_level(real("ffmpeg_fullwidth.wma"), [cd(WIDE)]))),
    ("second_library_value.wma", lambda p: write(p, asf_file.add_to_extension(
        real("kid3_fullwidth.wma"), [records(asf_guids.METADATA_LIBRARY, [
            (0, 0, "WM/AlbumArtist", "ＬＩＢＲＡＲＹ"), (0, 0, "WM/AlbumArtist", WIDE)])]))),
    ("metadata_stream_1.wma", lambda p: write(p, asf_file.add_to_extension(
        real("ffmpeg_clean.wma"), [records(asf_guids.METADATA, [
            (0, 1, "Title", WIDE), (0, 0, "WM/AlbumTitle", WIDE)])]))),
    ("lowercase.wma", lambda p: write(p, asf_file.add_to_extension(
        real("ffmpeg_clean.wma"), [records(asf_guids.METADATA_LIBRARY, [
            (0, 0, "wm/albumtitle", WIDE), (0, 0, "wm/albumartist", WIDE),
            (0, 1, "title", WIDE)])]))),
    ("long_values.wma", ffmpeg_long_values),
]

# What the readers call the title, the album and the album artist.
SHOWN = {"title", "album", "album_artist", "albumartist", "wm/albumtitle", "wm/albumartist"}


def wide_units(text):
    return sum(1 for c in text if 0xFF01 <= ord(c) <= 0xFF5D or c == "\u3000")


def shown_values(path):
    """Every title, album and album artist that ffprobe, mutagen and kid3-cli
    show, as (reader, value)."""
    out = []
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags",
                            "-of", "json", path], capture_output=True, check=True, timeout=60)
    info = json.loads(probe.stdout)
    for tags in [info.get("format", {}).get("tags", {})] + \
            [s.get("tags", {}) for s in info.get("streams", [])]:
        out += [("ffprobe", v) for k, v in tags.items() if k.lower() in SHOWN]
    for key, values in ASF(path).tags.items():
        if key.lower() in SHOWN:
            out += [("mutagen", str(v)) for v in values if not isinstance(v.value, bytes)]
    kid3 = subprocess.run(["kid3-cli", "-c", "get title", "-c", "get album",
                           "-c", "get albumartist", path], capture_output=True, check=True,
                          timeout=60)
    out += [("kid3-cli", line) for line in kid3.stdout.decode().splitlines()]
    return out


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def changed_bytes(a, b):
    """cmp -l: {offset: (old, new)} for every byte that differs."""
    done = subprocess.run(["cmp", "-l", a, b], capture_output=True, timeout=60)
    assert done.returncode in (0, 1) and not done.stderr, done.stderr
    return {int(f[0]) - 1: (int(f[1], 8), int(f[2], 8))
            for f in (line.split() for line in done.stdout.decode().splitlines())}


def folded_units(changes):
    """The changed bytes as UTF-16LE units (offset, old, new); None if a changed
    byte is not half of a unit that folding turns into its ASCII form."""
    units, offsets = [], sorted(changes)
    while offsets:
        at = offsets.pop(0)
        if not offsets or offsets[0] != at + 1:
            return None
        offsets.pop(0)
        old = changes[at][0] | changes[at + 1][0] << 8
        new = changes[at][1] | changes[at + 1][1] << 8
        if not ((0xFF01 <= old <= 0xFF5D and new == old - 0xFEE0) or (old, new) == (0x3000, 0x20)):
            return None
        units.append((at, old, new))
    return units


class EveryCopyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="every-copy-")
        cls.corpus = os.path.join(cls.dir, "corpus")
        os.mkdir(cls.corpus)
        for name, make in CORPUS:
            make(os.path.join(cls.corpus, name))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def fresh(self):
        root = tempfile.mkdtemp(dir=self.dir)
        shutil.copytree(self.corpus, os.path.join(root, "corpus"))
        return root

    def run_fold(self, args, cwd):
        done = subprocess.run([PROGRAM] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_no_reader_shows_full_width_text_after_the_run(self):
        root = self.fresh()
        for name, _ in CORPUS:
            with self.subTest(name):
                shown = shown_values(os.path.join(root, "corpus", name))
                self.assertTrue(any(wide_units(v) for _, v in shown), "no full-width text before")

        # The default: no option is needed for what players show.
        code, out, err = self.run_fold(["corpus"], root)
        self.assertEqual(code, 0, err)
        for name, _ in CORPUS:
            with self.subTest(name):
                path = os.path.join(root, "corpus", name)
                self.assertIn("corpus/%s\t" % name, out)
                wide = [(r, v) for r, v in shown_values(path) if wide_units(v)]
                self.assertEqual(wide, [])
                # Only the folded units changed, nothing else of the file.
                units = folded_units(changed_bytes(os.path.join(self.corpus, name), path))
                self.assertTrue(units, "a byte changed that is not part of a folded unit")

    def test_a_dry_run_lists_exactly_what_the_real_run_changes(self):
        root = self.fresh()
        code, preview, err = self.run_fold(["--every-copy", "--dry-run", "corpus"], root)
        self.assertEqual(code, 0, err)
        # --every-copy says the default, and only that.
        self.assertEqual(self.run_fold(["--dry-run", "corpus"], root), (code, preview, err))
        for name, _ in CORPUS:
            self.assertEqual(changed_bytes(os.path.join(self.corpus, name),
                                           os.path.join(root, "corpus", name)), {})
        code, out, err = self.run_fold(["--every-copy", "corpus"], root)
        self.assertEqual((code, out), (0, preview), err)
        # The lines say as many full-width units as the files lost.
        for line in out.splitlines():
            path, *changes = line.split("\t")
            before = sum(wide_units(c.split(": ", 1)[1].split(" \u2192 ")[0]) for c in changes)
            units = folded_units(changed_bytes(os.path.join(self.corpus, os.path.basename(path)),
                                               os.path.join(root, path)))
            self.assertEqual(len(units), before, line)
        code, out, err = self.run_fold(["--every-copy", "--dry-run", "corpus"], root)
        self.assertEqual((code, out), (0, ""), err)

    def test_the_change_line_names_each_copy_when_several_changed(self):
        root = self.fresh()
        code, out, err = self.run_fold(
            ["--every-copy", "--dry-run", "corpus/ffmpeg.wma", "corpus/metadata_stream_1.wma",
             "corpus/second_library_value.wma", "corpus/two_content_descriptions.wma"], root)
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertIn("\tTitle (Content Description): ＴＩＴＬＥ　Ｏｎｅ \u2192 TITLE One"
                      "\ttitle (Extended Content Description): ＴＩＴＬＥ　Ｏｎｅ \u2192 TITLE One",
                      lines[0])
        self.assertEqual(lines[1], "corpus/metadata_stream_1.wma"
                         "\tTitle: ＷＩＤＥ　ｔｅｘｔ \u2192 WIDE text"
                         "\tWM/AlbumTitle: ＷＩＤＥ　ｔｅｘｔ \u2192 WIDE text")
        # kid3-cli left an empty Metadata Library: the one added is the second.
        self.assertIn("\tWM/AlbumArtist (Metadata Library 2, stream 0): ＬＩＢＲＡＲＹ \u2192 "
                      "LIBRARY\tWM/AlbumArtist (Metadata Library 2, stream 0): ＷＩＤＥ　ｔｅｘｔ "
                      "\u2192 WIDE text", lines[2])
        self.assertIn("\tWM/AlbumArtist (Extended Content Description): ＡＬＢＵＭ　ＡＲＴＩＳＴ "
                      "\u2192 ALBUM ARTIST", lines[2])
        self.assertIn("\tTitle (Content Description 2): ＷＩＤＥ　ｔｅｘｔ \u2192 WIDE text", lines[3])

    def test_without_every_copy_the_dialogs_rules_stand(self):
        root = self.fresh()
        code, out, err = self.run_fold(["--first-copy", "corpus/ffmpeg.wma",
                                        "corpus/lowercase.wma", "corpus/long_values.wma"], root)
        self.assertEqual(code, 0, err)
        # Only the first copy of each exact name, and nothing over 2048 bytes.
        self.assertEqual(out, "corpus/ffmpeg.wma\tTitle: ＴＩＴＬＥ　Ｏｎｅ \u2192 TITLE One"
                         "\tWM/AlbumTitle: ＡＬＢＵＭ　２０２４ \u2192 ALBUM 2024"
                         "\tWM/AlbumArtist: ＴＨＥ　ＢＡＮＤ \u2192 THE BAND\n")
        self.assertIn("tarnwick-fold: corpus/long_values.wma: left as it is: "
                      "Title, value too long (4098 bytes); WM/AlbumTitle, value too long "
                      "(4098 bytes); WM/AlbumArtist, value too long (4098 bytes); title "
                      "(Extended Content Description), a copy that players show (folded "
                      "without --first-copy)\n", err)
        shown = shown_values(os.path.join(root, "corpus", "ffmpeg.wma"))
        self.assertIn(("ffprobe", "ＴＩＴＬＥ　Ｏｎｅ"), shown)  # the ECD's "title" is left
        # ...and the run says so, and never calls the file clean.
        self.assertIn("tarnwick-fold: corpus/ffmpeg.wma: left as it is: title (Extended "
                      "Content Description), a copy that players show (folded without "
                      "--first-copy)\n", err)
        self.assertIn("; 3 with copies that players show left full-width", err)
        code, out, err = self.run_fold(["--first-copy", "corpus/ffmpeg.wma"], root)
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn("already clean 0, unchanged with tags left 1,", err)

    def test_tag_adds_names_with_the_dialogs_rules_or_every_copy(self):
        root = self.fresh()
        code, out, err = self.run_fold(["--first-copy", "--dry-run", "--tag", "Author",
                                        "--tag=title", "corpus/ffmpeg.wma"], root)
        self.assertEqual(code, 0, err)
        # "title" is a name of its own here, found as the dialog finds a
        # name; two names that differ only in case say where each lies.
        self.assertEqual(out, "corpus/ffmpeg.wma"
                         "\tTitle (Content Description): ＴＩＴＬＥ　Ｏｎｅ \u2192 TITLE One"
                         "\tWM/AlbumTitle: ＡＬＢＵＭ　２０２４ \u2192 ALBUM 2024"
                         "\tWM/AlbumArtist: ＴＨＥ　ＢＡＮＤ \u2192 THE BAND"
                         "\tAuthor: ＡＲＴＩＳＴ \u2192 ARTIST"
                         "\ttitle (Extended Content Description): ＴＩＴＬＥ　Ｏｎｅ \u2192 TITLE One\n")
        # With --every-copy, the ECD's "Author" (ffmpeg's second copy) too.
        code, out, err = self.run_fold(["--every-copy", "--tag", "author", "corpus/ffmpeg.wma"],
                                       root)
        self.assertEqual(code, 0, err)
        self.assertIn("\tAuthor (Content Description): ＡＲＴＩＳＴ \u2192 ARTIST", out)
        self.assertIn("\tAuthor (Extended Content Description): ＡＲＴＩＳＴ \u2192 ARTIST", out)
        self.assertEqual(ASF(os.path.join(root, "corpus", "ffmpeg.wma")).tags["Author"][0].value,
                         "ARTIST")
        # A name that is not ASCII reaches the editor as it was typed.
        path = os.path.join(root, "composer.wma")
        shutil.copyfile(os.path.join(REAL_FILES, "ffmpeg_clean.wma"), path)
        f = ASF(path)
        f["作曲者"] = [ASFUnicodeAttribute("ＡＢＣ")]
        f.save()
        code, out, err = self.run_fold(["--tag", "作曲者", "composer.wma"], root)
        self.assertEqual((code, out), (0, "composer.wma\t作曲者: ＡＢＣ \u2192 ABC\n"), err)
        self.assertEqual(ASF(path).tags["作曲者"][0].value, "ABC")


class OddNamesTest(unittest.TestCase):
    """Names that are not plain text, and how the three readers show them:
    ffprobe and TagLib (kid3-cli) read a name up to its first NUL, mutagen
    without its leading and trailing NULs, and a name of an odd number of
    bytes none of them shows (mutagen refuses the whole file). --every-copy
    folds what a reader shows as one of the names, and nothing else."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="odd-names-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def fold(self, *args):
        done = subprocess.run([PROGRAM] + list(args), cwd=self.dir, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_a_name_that_a_reader_shows_as_one_of_the_names_is_folded(self):
        cases = [
            # (file, stored name, the readers that show it as a name folded)
            ("inside.wma", "WM/AlbumTitle\0X\0", {"ffprobe", "kid3-cli"}),
            ("leading.wma", "\0Title\0", {"mutagen"}),
        ]
        for name, stored, readers in cases:
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                write(path, named(stored.encode("utf-16-le")))
                original = os.path.join(self.dir, "original-" + name)
                shutil.copyfile(path, original)
                before = {reader for reader, value in shown_values(path) if WIDE in value}
                self.assertEqual(before, readers)
                # The dialog's rules take exact names only, and say which
                # copies they leave.
                shown = stored.rstrip("\0").replace("\0", "\\x00")
                code, out, err = self.fold("--first-copy", name)
                self.assertEqual((code, out), (0, ""), err)
                self.assertIn("%s: left as it is: %s (Metadata Library, stream 0), %s "
                              "(Extended Content Description 2), copies that players show" % (
                                  name, shown, shown), err)
                self.assertEqual(read_bytes(path), read_bytes(original))
                code, out, err = self.fold("--every-copy", name)
                self.assertEqual(code, 0, err)
                self.assertEqual(out.count(shown + " ("), 2, out)  # the descriptor and the record
                self.assertEqual([v for _, v in shown_values(path) if wide_units(v)], [])
                # Only the folded units changed, nothing else of the file.
                self.assertEqual(len(folded_units(changed_bytes(original, path))),
                                 2 * wide_units(WIDE))
                self.assertEqual(self.fold("--every-copy", name), (0, "", self.summary(0)))

    def test_a_name_of_an_odd_number_of_bytes_names_nothing(self):
        # "Title" with its NUL and one byte more, and "Title" and the first
        # byte of a unit.
        for stored in ("Title\0".encode("utf-16-le") + b"\0", "Title".encode("utf-16-le") + b"A"):
            with self.subTest(stored):
                path = os.path.join(self.dir, "odd.wma")
                write(path, named(stored))
                original = asf_file.read_header(path).data
                for args in ([], ["--every-copy"], ["--every-copy", "--tag", "Title"]):
                    code, out, err = self.fold(*(args + ["odd.wma"]))
                    self.assertEqual((code, out), (0, ""), err)
                    self.assertEqual(err, self.summary(0), args)
                self.assertEqual(asf_file.read_header(path).data, original)

    @staticmethod
    def summary(changed):
        return ("tarnwick-fold: scanned 1, changed %d (0 of them with tags left), already "
                "clean %d, unchanged with tags left 0, passed over 0, failed 0\n"
                % (changed, 1 - changed))


if __name__ == "__main__":
    unittest.main()
