"""tarnwick-fold on real files with a tag that the pass leaves as it is.

Each case is a file made by ffmpeg or mutagen (one with a single field edited
afterwards) whose tag may hold full-width text that the pass does not fold.
tarnwick-fold must name the tag and the reason, fold the other tags, leave the
tag's bytes as they were, and never call the file clean, in a dry run and in a
real one, and again in the run after.

Run by ctest with TARNWICK_FOLD, TARNWICK_REAL_FILES and PYTHONPATH
(tests/fixtures) in the environment.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import asf_file
import asf_fixtures
from mutagen.asf import ASF, ASFByteArrayAttribute, ASFUnicodeAttribute

PROGRAM = os.environ["TARNWICK_FOLD"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
CLEAN = os.path.join(REAL_FILES, "ffmpeg_clean.wma")  # ASCII title, album, album artist

LONG_TITLE = "Ｌ" * 2048  # 4098 bytes with its NUL: over the pass's 2048
HUGE_ALBUM = "Ｈ" * 40000  # 80002 bytes: mutagen stores it in the Metadata Library


def ffmpeg_long_title(path):
    asf_fixtures.Maker(os.path.dirname(path)).ffmpeg_tagged(
        CLEAN, path, {"Title": LONG_TITLE, "WM/AlbumArtist": "ＦＯＬＤ"})


def mutagen_tags(path, tags):
    shutil.copyfile(CLEAN, path)
    f = ASF(path)
    for name, value in tags.items():
        f[name] = [value]
    f.save()


def mutagen_huge_album(path):
    mutagen_tags(path, {"WM/AlbumTitle": ASFUnicodeAttribute(HUGE_ALBUM),
                        "WM/AlbumArtist": ASFUnicodeAttribute("ＦＯＬＤ")})


def mutagen_byte_array(path):
    mutagen_tags(path, {"WM/AlbumTitle": ASFByteArrayAttribute("ＢＹＴＥＳ".encode("utf-16-le")),
                        "WM/AlbumArtist": ASFUnicodeAttribute("ＦＯＬＤ")})


def mutagen_unknown_type(path):
    """A Metadata Library album artist whose stored type (7) has no name."""
    mutagen_tags(path, {"WM/AlbumArtist": ASFUnicodeAttribute("ＬＩＢ", language=0),
                        "WM/AlbumTitle": ASFUnicodeAttribute("ＦＯＬＤ")})
    header = asf_file.read_header(path)
    kind, name, _type, offset, _length = next(
        v for v in header.values() if v[0] == "ML" and v[1] == "WM/AlbumArtist")
    type_at = offset - len(asf_file.utf16(name)) - 6
    with open(path, "r+b") as f:
        f.seek(type_at)
        f.write(struct.pack("<H", 7))


# (file, how it is made, the tag left and why, the tag folded beside it)
CASES = [
    ("long_title.wma", ffmpeg_long_title, "Title, value too long (4098 bytes)",
     "WM/AlbumArtist: ＦＯＬＤ \u2192 FOLD"),
    ("huge_album.wma", mutagen_huge_album, "WM/AlbumTitle, value too long (over 65535 bytes)",
     "WM/AlbumArtist: ＦＯＬＤ \u2192 FOLD"),
    ("byte_array.wma", mutagen_byte_array, "WM/AlbumTitle, not text (byte array)",
     "WM/AlbumArtist: ＦＯＬＤ \u2192 FOLD"),
    ("unknown_type.wma", mutagen_unknown_type, "WM/AlbumArtist, could not be read",
     "WM/AlbumTitle: ＦＯＬＤ \u2192 FOLD"),
]


def run(args, cwd):
    done = subprocess.run([PROGRAM] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class LeftTagsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="left-tags-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_every_way_a_tag_is_left_is_told_and_never_clean(self):
        for name, make, left, folded in CASES:
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                make(path)
                before = asf_file.read_header(path)
                kept = {v[1]: before.data[v[3]:v[3] + v[4]] for v in before.values()
                        if v[1] in left.split(",")[0:1]}
                self.assertTrue(kept, "the case's file lacks its tag")
                left_line = "tarnwick-fold: %s: left as it is: %s\n" % (name, left)
                change_line = "%s\t%s\n" % (name, folded)
                line_scanned = "tarnwick-fold: scanned 1, "

                for args, verb in ((["--dry-run"], "would change"), ([], "changed")):
                    code, out, err = run(args + [name], self.dir)
                    self.assertEqual((code, out), (0, change_line), err)
                    self.assertEqual(err, left_line + line_scanned + verb +
                                     " 1, already clean 0, with tags left 1, passed over 0, "
                                     "failed 0\n")

                # The tag left is byte for byte what it was; the next run
                # still does not call the file clean.
                after = asf_file.read_header(path)
                self.assertEqual({v[1]: after.data[v[3]:v[3] + v[4]] for v in after.values()
                                  if v[1] in kept}, kept)
                code, out, err = run([name], self.dir)
                self.assertEqual((code, out), (0, ""), err)
                self.assertEqual(err, left_line + line_scanned +
                                 "changed 0, already clean 0, with tags left 1, passed over 0, "
                                 "failed 0\n")


if __name__ == "__main__":
    unittest.main()
