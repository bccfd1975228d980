"""The editor's saves that change the header's size (the pass never needs
them, but the editor must do them without harm): each value reads back
through our editor and mutagen, the media bytes stay, ffprobe's duration
stays, and the File Properties File Size is the file's length."""

import os
import unittest

import asf_fixtures as fx
from realfile_tools import (RealFileCase, editor_value, mutagen_values, original, probe,
                            run_attr, taglib_values)

LONG = "A longer title, " * 8            # 128 units more or less: fits any padding here
HUGE = "Growth beyond every padding. " * 150  # 4350 units: 8700 bytes

# (fixture, {name: new value}, what happens to the file length)
CASES = [
    ("ffmpeg_fullwidth.wma", {"Title": LONG}, "grows"),
    ("ffmpeg_fullwidth.wma", {"WM/AlbumArtist": "X"}, "any"),
    ("ffmpeg_fullwidth.wma", {"Title": LONG, "WM/AlbumArtist": "X"}, "any"),
    ("mutagen_library.wma", {"Title": LONG}, "same"),
    ("mutagen_library.wma", {"WM/AlbumArtist": "X"}, "same"),  # in the Metadata Library
    ("mutagen_library.wma", {"WM/AlbumArtist": LONG}, "same"),
    ("windows_style.wma", {"Title": LONG}, "same"),
    ("windows_style.wma", {"WM/AlbumTitle": "Y", "WM/AlbumArtist": LONG}, "same"),
    ("windows_style.wma", {"Title": HUGE}, "grows"),
    ("kid3_fullwidth.wma", {"WM/AlbumTitle": LONG}, "grows"),
]

# The duration of the 1 s encode that every audio fixture holds. mutagen and
# kid3-cli leave File Size stale, so ffprobe estimates theirs until a save
# puts the right size back; compare with a file whose File Size is right.
TRUE_DURATION_FROM = "ffmpeg_fullwidth.wma"


class SizeChangingSaveTest(RealFileCase):
    def test_saves(self):
        _, true_duration = probe(original(TRUE_DURATION_FROM))
        for i, (name, edits, length) in enumerate(CASES):
            with self.subTest(file=name, edits=sorted(edits), length=length):
                folder = os.path.join(self.tmp, str(i))
                os.mkdir(folder)
                path = self.copy(name, os.path.join(folder, name))
                os.chmod(path, 0o640)
                args = [item for pair in edits.items() for item in pair]
                done = run_attr("set", path, *args)
                self.assertEqual(done.returncode, 0, done.stderr.decode())

                for attr, value in edits.items():
                    self.assertEqual(editor_value(path, attr),
                                     (1, value.encode("utf-16-le") + b"\0\0"), attr)
                    self.assertEqual(mutagen_values(path, attr)[0], value, attr)
                self.assertEqual(taglib_values(path, list(edits)), edits)
                f = fx.fixture(name)
                for attr, (before, _) in f.values.items():
                    if attr not in edits:
                        self.assertEqual(mutagen_values(path, attr)[0], before, attr)
                for attr, value in f.kept:
                    if attr not in edits:
                        seen = mutagen_values(path, attr)
                        self.assertEqual(seen, [value] * len(seen), attr)

                header = fx.read_header(path)  # every size checked
                self.assertEqual(header.count, len(header.children))
                with open(path, "rb") as file:
                    file.seek(header.size)
                    self.assertEqual(file.read(16), fx.DATA)
                self.assertEqual(fx.media_bytes(path), fx.media_bytes(original(name)))
                self.assertEqual(header.file_size, os.path.getsize(path))
                self.assertEqual(probe(path)[1], true_duration)

                # A rewrite beside the file keeps its permissions and leaves
                # nothing behind.
                self.assertEqual(os.stat(path).st_mode & 0o7777, 0o640)
                self.assertEqual(os.listdir(folder), [name])

                old_size = os.path.getsize(original(name))
                if length == "same":
                    self.assertEqual(os.path.getsize(path), old_size)
                elif length == "grows":
                    self.assertGreater(os.path.getsize(path), old_size)

    def test_saved_file_takes_another_save(self):
        # A second size-changing save works on what the first one wrote.
        path = self.copy("ffmpeg_fullwidth.wma")
        for value in (LONG, "short", HUGE):
            with self.subTest(value[:10]):
                done = run_attr("set", path, "Title", value)
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                self.assertEqual(mutagen_values(path, "Title")[0], value)
                self.assertEqual(fx.read_header(path).file_size, os.path.getsize(path))
                self.assertEqual(fx.media_bytes(path),
                                 fx.media_bytes(original("ffmpeg_fullwidth.wma")))


if __name__ == "__main__":
    unittest.main()
