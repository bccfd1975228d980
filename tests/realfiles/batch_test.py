"""The batch over real files: a file that needs nothing is never written, the
same file twice is saved once, entries that are not media files are passed
over, and paths of every kind reach the file."""

import os
import unittest

import asf_fixtures as fx
from realfile_tools import RealFileCase, WriteWatch, mutagen_values, original, run_driver

OLD = (1000000000, 1000000000)  # 2001-09-09, as (atime, mtime) in seconds


def read(path):
    with open(path, "rb") as f:
        return f.read()


class BatchTest(RealFileCase):
    def watch(self):
        w = WriteWatch(self.tmp)
        self.addCleanup(w.close)
        return w

    def assert_folded(self, path, fixture):
        for name, (_, after) in fx.fixture(fixture).values.items():
            self.assertEqual(mutagen_values(path, name)[0], after, (path, name))

    def test_file_that_needs_nothing_is_not_written(self):
        for f in [f for f in fx.FIXTURES if not f.needs_fold]:
            with self.subTest(f.name):
                path = self.copy(f.name)
                os.utime(path, OLD)
                watch = self.watch()
                self.assertEqual(run_driver(path).returncode, 0)
                self.assertEqual(read(path), read(original(f.name)))
                self.assertEqual(os.stat(path).st_mtime, OLD[1])
                self.assertEqual(watch.touched(f.name), [], "opened for writing or changed")

    def test_same_file_twice_is_saved_once(self):
        # The second visit finds nothing to fold, so the run writes the file
        # as often as a run that visits it once.
        for name in ("ffmpeg_fullwidth.wma", "mutagen_library.wma", "windows_style.wma"):
            with self.subTest(name):
                twice = self.copy(name, "twice-" + name)
                once = self.copy(name, "once-" + name)
                watch = self.watch()
                self.assertEqual(run_driver(twice, twice).returncode, 0)
                self.assertEqual(run_driver(once).returncode, 0)
                self.assert_folded(twice, name)
                self.assertEqual(read(twice), read(once))
                self.assertGreaterEqual(watch.saves("once-" + name), 1)
                self.assertEqual(watch.saves("twice-" + name), watch.saves("once-" + name))
                self.assertEqual(len(watch.touched("twice-" + name)),
                                 len(watch.touched("once-" + name)))

    def test_entries_that_are_not_media_files_are_passed_over(self):
        text = os.path.join(self.tmp, "notes.wma")
        with open(text, "w") as f:
            f.write("ＦＵＬＬ　ＷＩＤＴＨ but not a media file\n")
        folder = os.path.join(self.tmp, "folder.wma")
        os.mkdir(folder)
        absent = os.path.join(self.tmp, "absent.wma")
        first = self.copy("ffmpeg_fullwidth.wma", "first.wma")
        last = self.copy("kid3_fullwidth.wma", "last.wma")
        text_bytes = read(text)

        done = run_driver(text, folder, first, absent, folder, text, last)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_folded(first, "ffmpeg_fullwidth.wma")
        self.assert_folded(last, "kid3_fullwidth.wma")
        self.assertEqual(read(text), text_bytes)
        self.assertEqual(os.listdir(folder), [])
        self.assertFalse(os.path.exists(absent))

    def test_value_larger_than_the_buffer_is_left_alone(self):
        # 1100 units and the NUL: 2202 bytes, more than the pass's 2048-byte buffer.
        long_title = "Ｌ" * 1100
        path = os.path.join(self.tmp, "long.wma")
        fx.Maker(os.path.join(self.tmp, "make")).ffmpeg_tagged(
            original("ffmpeg_clean.wma"), path,
            {"Title": long_title, "WM/AlbumArtist": "ＳＨＯＲＴ"})
        self.assertEqual(run_driver(path).returncode, 0)
        self.assertEqual(mutagen_values(path, "Title")[0], long_title)
        self.assertEqual(mutagen_values(path, "WM/AlbumArtist")[0], "SHORT")

    def test_names_the_paths_must_carry(self):
        names = list(fx.NAMED_COPIES) + [
            "Ｆｕｌｌ　ｗｉｄｔｈ　ｎａｍｅ.wma",
            "emoji \U0001F3B5 name.wma",  # a surrogate pair in UTF-16
            os.fsdecode(b"latin-1 caf\xe9.wma"),  # not UTF-8: a lone surrogate in UTF-16
        ]
        sub = os.path.join(self.tmp, "sub folder　日本")
        os.mkdir(sub)
        paths = [self.copy("ffmpeg_fullwidth.wma", name) for name in names]
        paths.append(self.copy("ffmpeg_fullwidth.wma", os.path.join(sub, "in a folder.wma")))
        done = run_driver(*paths)
        self.assertEqual(done.returncode, 0, done.stderr)
        for path in paths:
            with self.subTest(os.fsencode(path)):
                self.assert_folded(path, "ffmpeg_fullwidth.wma")
        self.assertEqual(sorted(os.listdir(self.tmp)), sorted(names + ["sub folder　日本"]))


if __name__ == "__main__":
    unittest.main()
