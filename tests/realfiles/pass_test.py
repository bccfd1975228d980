"""One pass of the batch over each real file that needs folding: the
independent readers see the folded values and every other value unchanged,
only the changed characters' bytes differ, and the media decodes the same."""

import os
import unittest

import asf_fixtures as fx
from realfile_tools import (RealFileCase, decoded_md5, differing_offsets, expected_offsets,
                            mutagen_values, original, probe, run_driver, taglib_values)

# ffprobe's names for the folded attributes. Its "title" comes from the ECD's
# lowercase "title" when the file has one (ffmpeg writes both), and that copy
# is not ours to fold.
PROBE_KEYS = {"Title": "title", "WM/AlbumTitle": "album", "WM/AlbumArtist": "album_artist"}


def probe_expected(fixture, tags):
    expected = dict(tags)
    shadowed = any(name == "title" for name, _ in fixture.kept)
    for name, (_, after) in fixture.values.items():
        key = PROBE_KEYS[name]
        if key in expected and not (name == "Title" and shadowed):
            expected[key] = after
    return expected


class OnePassTest(RealFileCase):
    def test_each_kind_of_file(self):
        for f in [f for f in fx.FIXTURES if f.needs_fold]:
            with self.subTest(f.name):
                path = self.copy(f.name)
                done = run_driver(path)
                self.assertEqual(done.returncode, 0, done.stderr)

                for name, (_, after) in f.values.items():
                    self.assertEqual(mutagen_values(path, name)[0], after, name)
                folded = {name: after for name, (_, after) in f.values.items()}
                self.assertEqual(taglib_values(path, list(folded)), folded)
                for name, value in f.kept:
                    seen = mutagen_values(path, name)
                    self.assertTrue(seen, name)
                    self.assertEqual(seen, [value] * len(seen), name)

                tags, duration = probe(path)
                old_tags, old_duration = probe(original(f.name))
                self.assertEqual(tags, probe_expected(f, old_tags))
                self.assertEqual(duration, old_duration)

                self.assertEqual(os.path.getsize(path), os.path.getsize(original(f.name)))
                offsets, units = expected_offsets(original(f.name), f)
                changed = differing_offsets(original(f.name), path)
                self.assertEqual(changed, offsets)
                self.assertEqual(len(changed), 2 * units)

                for stream in ("a", "v") if f.has_video else ("a",):
                    self.assertEqual(decoded_md5(path, stream),
                                     decoded_md5(original(f.name), stream), stream)


if __name__ == "__main__":
    unittest.main()
