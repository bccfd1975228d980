"""tarnwick-fold on real files with a tag that the pass leaves as it is.

Each case is a file made by ffmpeg or mutagen (one with a single field edited
afterwards) whose tag may hold full-width text that the pass does not fold.
tarnwick-fold must name the tag and the reason, fold the other tags, leave the
tag's bytes as they were, and never call the file clean, in a dry run and in a
real one, and again in the run after. A real file with an object of a
protected file put into its header is left byte for byte, by tarnwick-fold and
by the dialog's pass.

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
import asf_guids
from mutagen.asf import ASF, ASFByteArrayAttribute, ASFUnicodeAttribute

PROGRAM = os.environ["TARNWICK_FOLD"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
# The dialog's pass over one file (tests/support/pass_driver.cpp).
DIALOG_PASS = os.environ["TARNWICK_PASS_DRIVER"]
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


def protected(guid, in_extension, source):
    """A real file with one object of a protected file put into its header."""
    def make(path):
        with open(os.path.join(REAL_FILES, source), "rb") as f:
            whole = f.read()
        obj = asf_file.obj(guid, bytes(range(48)))
        with open(path, "wb") as f:
            f.write(asf_file.add_to_extension(whole, [obj]) if in_extension
                    else asf_file.add_top_level(whole, [obj]))
    return make


PROTECTED = "protected: left as it is"
PLAYERS_COPY = "title (Extended Content Description), a copy that players show (folded " \
    "without --first-copy)"
PLAYERS_COUNT = "; 1 with copies that players show left full-width (leave out --first-copy " \
    "to fold them)"

# (file, how it is made, what the line says is left and why, the change line's
# tags or None). A protected file is left whole: nothing folds, nothing changes.
CASES = [
    # ffmpeg writes the long title a second time, where players read it: the
    # dialog's rules (--first-copy) leave that copy, and the line says so.
    ("long_title.wma", ffmpeg_long_title, "left as it is: Title, value too long (4098 bytes); "
     + PLAYERS_COPY, "WM/AlbumArtist: ＦＯＬＤ \u2192 FOLD"),
    ("huge_album.wma", mutagen_huge_album,
     "left as it is: WM/AlbumTitle, value too long (over 65535 bytes)",
     "WM/AlbumArtist: ＦＯＬＤ \u2192 FOLD"),
    ("byte_array.wma", mutagen_byte_array, "left as it is: WM/AlbumTitle, not text (byte array)",
     "WM/AlbumArtist: ＦＯＬＤ \u2192 FOLD"),
    ("unknown_type.wma", mutagen_unknown_type, "left as it is: WM/AlbumArtist, could not be read",
     "WM/AlbumTitle: ＦＯＬＤ \u2192 FOLD"),
    ("signed.wma", protected(asf_guids.DIGITAL_SIGNATURE, False, "ffmpeg_fullwidth.wma"),
     PROTECTED, None),
    ("encrypted.wma", protected(asf_guids.CONTENT_ENCRYPTION, False, "kid3_fullwidth.wma"),
     PROTECTED, None),
    ("extended.wma", protected(asf_guids.EXTENDED_CONTENT_ENCRYPTION, False,
                               "mutagen_library.wma"), PROTECTED, None),
    ("advanced.wmv", protected(asf_guids.ADVANCED_CONTENT_ENCRYPTION, True, "ffmpeg_video.wmv"),
     PROTECTED, None),
]


def run(args, cwd):
    done = subprocess.run([PROGRAM, "--first-copy"] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def read(path):
    with open(path, "rb") as f:
        return f.read()


class LeftTagsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="left-tags-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_every_way_a_tag_is_left_is_told_and_never_clean(self):
        for name, make, left, folded in CASES:
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                make(path)
                original = read(path)
                left_line = "tarnwick-fold: %s: %s\n" % (name, left)
                change_line = "%s\t%s\n" % (name, folded) if folded else ""
                # The file is counted once: under "changed" (as one of
                # them with tags left) or apart from it, never as clean.
                def counts(changed):
                    return ("(%d of them with tags left), already clean 0, unchanged with tags "
                            "left %d, passed over 0, failed 0%s\n"
                            % (changed, 1 - changed, PLAYERS_COUNT if PLAYERS_COPY in left else ""))

                for args, verb in ((["--dry-run"], "would change"), ([], "changed")):
                    code, out, err = run(args + [name], self.dir)
                    self.assertEqual((code, out), (0, change_line), err)
                    self.assertEqual(err, left_line + "tarnwick-fold: scanned 1, %s %d %s"
                                     % (verb, 1 if folded else 0, counts(1 if folded else 0)))

                # The tags left are byte for byte what they were (and a
                # protected file is whole); the next run still does not call
                # the file clean.
                if folded:
                    tag = left.split(": ")[1].split(",")[0]
                    before = asf_file.Header(original)
                    after = asf_file.read_header(path)
                    self.assertEqual([after.data[v[3]:v[3] + v[4]] for v in after.values()
                                      if v[1] == tag],
                                     [before.data[v[3]:v[3] + v[4]] for v in before.values()
                                      if v[1] == tag])
                else:
                    self.assertEqual(read(path), original)
                    subprocess.run([DIALOG_PASS, path], check=True, timeout=60)
                    self.assertEqual(read(path), original, "the dialog's pass wrote")
                    code, out, err = run(["--every-copy", name], self.dir)
                    self.assertEqual((code, out), (0, ""), err)
                    self.assertTrue(err.startswith(left_line), err)
                    self.assertEqual(read(path), original, "--every-copy wrote")
                code, out, err = run([name], self.dir)
                self.assertEqual((code, out), (0, ""), err)
                self.assertEqual(err, left_line + "tarnwick-fold: scanned 1, changed 0 " + counts(0))


if __name__ == "__main__":
    unittest.main()
