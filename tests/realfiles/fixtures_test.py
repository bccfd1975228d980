"""The shared fixture set holds what the other tests take it to hold, as the
independent readers see it: each tool wrote the values where we say it did."""

import json
import os
import subprocess
import unittest

import asf_fixtures as fx
from realfile_tools import REAL_FILES, mutagen_values, original, probe


class FixtureSetTest(unittest.TestCase):
    def test_values_as_written(self):
        for f in fx.FIXTURES:
            with self.subTest(f.name):
                for name, (before, _) in f.values.items():
                    self.assertEqual(mutagen_values(original(f.name), name)[0], before, name)
                for name, value in f.kept:
                    self.assertTrue(mutagen_values(original(f.name), name), name)
                    for seen in mutagen_values(original(f.name), name):
                        self.assertEqual(seen, value, name)

    def test_where_each_tool_put_the_values(self):
        # (file, name, object, value type)
        table = [
            ("ffmpeg_fullwidth.wma", "Title", "CD", fx.STRING),
            ("ffmpeg_fullwidth.wma", "title", "ECD", fx.STRING),
            ("ffmpeg_fullwidth.wma", "WM/AlbumTitle", "ECD", fx.STRING),
            ("ffmpeg_fullwidth.wma", "WM/AlbumArtist", "ECD", fx.STRING),
            ("mutagen_library.wma", "Title", "CD", fx.STRING),
            ("mutagen_library.wma", "WM/AlbumArtist", "ML", fx.STRING),
            ("mutagen_library.wma", "WM/AlbumTitle", "ECD", fx.BYTES),
            ("kid3_fullwidth.wma", "Title", "CD", fx.STRING),
            ("kid3_fullwidth.wma", "WM/AlbumArtist", "ECD", fx.STRING),
            ("windows_style.wma", "Title", "CD", fx.STRING),
        ]
        for name, attr, obj, vtype in table:
            with self.subTest(file=name, attribute=attr):
                found = fx.read_header(original(name)).value(attr)
                self.assertIsNotNone(found)
                self.assertEqual((found[0], found[2]), (obj, vtype))

    def test_padding_layouts(self):
        plain = fx.read_header(original("ffmpeg_fullwidth.wma"))
        self.assertIsNone(plain.child(fx.PADDING))
        self.assertEqual(plain.extension, [])

        mutagen = fx.read_header(original("mutagen_library.wma"))
        self.assertIsNotNone(mutagen.child(fx.PADDING))

        windows = fx.read_header(original("windows_style.wma"))
        self.assertIsNone(windows.child(fx.PADDING))
        pad = windows.ext_child(fx.PADDING)
        self.assertEqual(pad.size, 24 + fx.WINDOWS_PADDING)
        self.assertEqual(windows.children[0].guid, fx.CONTENT_DESCRIPTION)
        self.assertEqual(windows.file_size, os.path.getsize(original("windows_style.wma")))
        # The rewrite kept the media: the same packets as another remux of
        # the same encode, and the same duration.
        self.assertEqual(fx.media_bytes(original("windows_style.wma")),
                         fx.media_bytes(original("ffmpeg_fullwidth.wma")))
        _, duration = probe(original("windows_style.wma"))
        _, plain_duration = probe(original("ffmpeg_fullwidth.wma"))
        self.assertEqual(duration, plain_duration)

    def test_video_and_copies(self):
        streams = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                                  "-of", "csv=p=0", original("ffmpeg_video.wmv")],
                                 capture_output=True, check=True).stdout.decode().split()
        self.assertEqual(sorted(streams), ["wmav2", "wmv2"])
        for copy, source in fx.NAMED_COPIES.items():
            with open(original(copy), "rb") as a, open(original(source), "rb") as b:
                self.assertEqual(a.read(), b.read(), copy)
        with open(os.path.join(REAL_FILES, "manifest.json"), encoding="utf-8") as f:
            manifest = json.load(f)
        self.assertEqual([m["file"] for m in manifest["fixtures"]], [f.name for f in fx.FIXTURES])


if __name__ == "__main__":
    unittest.main()
