"""tarnwick-fold on M4A files made by ffmpeg, mutagen and kid3-cli: a folder
walk takes .m4a, .m4b and .mp4 in any letter case and decides the format by
content; each changed file gets its change line with the Windows Media names;
a dry run writes nothing; --every-copy reaches every data atom of every item;
--tag takes the MP4 atom (©ART) or its Windows Media name (Author); a
fragmented file with no room is left with the reason; afterwards mutagen reads
the folded values and the audio decodes to the same samples."""

import os
import shutil
import subprocess
import tempfile
import unittest

from mutagen.mp4 import MP4

import real_m4a_test as real

FOLD = os.environ.get("TARNWICK_FOLD", "")


def fold_tool(*args):
    done = subprocess.run([FOLD, *args], capture_output=True, timeout=real.TIMEOUT)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class FoldToolM4aTest(unittest.TestCase):

    def setUp(self):
        if not os.access(FOLD, os.X_OK):
            self.fail("TARNWICK_FOLD is not a program: %r" % FOLD)
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-fold-m4a-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.lib = os.path.join(self.tmp, "lib")
        os.makedirs(os.path.join(self.lib, "sub"))

    def path(self, name):
        return os.path.join(self.lib, name)

    def test_a_walk_folds_each_m4a_file_as_the_names_say(self):
        real.ffmpeg_file(self.path("a ffmpeg.m4a"), real.FULL_TAGS)
        real.mutagen_file(self.path("b mutagen.M4A"))
        real.kid3_file(self.path("sub/c kid3.m4b"))
        real.ffmpeg_file(self.path("sub/d short.mp4"), {"title": real.SHORT})
        with open(self.path("notes.m4a"), "w") as f:
            f.write("not a media file at all\n")
        real.ffmpeg_file(self.path("e.m4v"), real.FULL_TAGS)  # not taken by a walk
        before = {name: real.read(self.path(name)) for name in
                  ("a ffmpeg.m4a", "b mutagen.M4A", "sub/c kid3.m4b", "sub/d short.mp4", "e.m4v")}
        md5 = {name: real.decoded_md5(self.path(name)) for name in before}

        code, out, err = fold_tool("-n", "-j", "2", self.lib)
        self.assertEqual(code, 0, err)
        for name, data in before.items():
            self.assertEqual(real.read(self.path(name)), data, "a dry run wrote " + name)

        code, out, err = fold_tool("-j", "2", self.lib)
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertEqual([line.split("\t")[0] for line in lines],
                         [self.path(n) for n in ("a ffmpeg.m4a", "b mutagen.M4A", "sub/c kid3.m4b",
                                                 "sub/d short.mp4")])
        self.assertIn("\tTitle: %s → %s" % (real.TITLE, real.fold(real.TITLE)), lines[0])
        self.assertIn("\tWM/AlbumTitle: %s → %s" % (real.ALBUM, real.fold(real.ALBUM)), lines[0])
        self.assertIn("\tWM/AlbumArtist: %s → %s" % (real.ALBUM_ARTIST, real.fold(real.ALBUM_ARTIST)),
                      lines[0])
        self.assertIn("notes.m4a", err)
        self.assertIn("scanned 5, changed 4", err)
        self.assertNotIn("e.m4v", out + err)

        for name in ("a ffmpeg.m4a", "b mutagen.M4A", "sub/c kid3.m4b"):
            tags = MP4(self.path(name)).tags
            self.assertEqual(tags["\xa9nam"], [real.fold(real.TITLE)], name)
            self.assertEqual(tags["\xa9alb"][0], real.fold(real.ALBUM), name)
            self.assertEqual(tags["aART"], [real.fold(real.ALBUM_ARTIST)], name)
            self.assertEqual(tags["\xa9ART"], [real.ARTIST], name)  # not one of the three
            self.assertEqual(len(real.read(self.path(name))), len(before[name]), name)
        # Two bytes freed and no free atom: the file was written anew.
        self.assertEqual(len(real.read(self.path("sub/d short.mp4"))), len(before["sub/d short.mp4"]) - 2)
        for name in md5:
            self.assertEqual(real.decoded_md5(self.path(name)), md5[name], name)
        self.assertEqual(real.read(self.path("e.m4v")), before["e.m4v"])

        code, out, err = fold_tool(self.lib)
        self.assertEqual((code, out), (0, ""))
        self.assertIn("already clean 4", err)

    def test_every_copy_and_the_artist_by_either_name(self):
        real.mutagen_file(self.path("a.m4a"))
        code, out, err = fold_tool("--every-copy", self.path("a.m4a"))
        self.assertEqual(code, 0, err)
        self.assertIn("WM/AlbumTitle (item 1, value 2): ｓｅｃｏｎｄ　ｖａｌｕｅ → second value", out)
        self.assertEqual(MP4(self.path("a.m4a")).tags["\xa9alb"],
                         [real.fold(real.ALBUM), "second value"])
        self.assertEqual(MP4(self.path("a.m4a")).tags["\xa9ART"], [real.ARTIST])
        for tag in ("\u00a9ART", "Author"):
            real.mutagen_file(self.path("b.m4a"))
            code, out, err = fold_tool("--tag", tag, self.path("b.m4a"))
            self.assertEqual(code, 0, err)
            self.assertIn("\tAuthor: %s → %s" % (real.ARTIST, real.fold(real.ARTIST)), out)
            self.assertEqual(MP4(self.path("b.m4a")).tags["\xa9ART"], [real.fold(real.ARTIST)], tag)

    def test_undo_gives_back_every_byte_of_a_save_in_place_and_of_a_rewrite(self):
        # Its own journals, so that --undo takes this run's.
        os.environ["XDG_STATE_HOME"] = os.path.join(self.tmp, "state")
        self.addCleanup(os.environ.pop, "XDG_STATE_HOME")
        real.ffmpeg_file(self.path("a.m4a"), real.FULL_TAGS)
        real.mutagen_file(self.path("b.m4a"))
        real.kid3_file(self.path("c.m4a"))
        # Rewritten: moov last; moov first, the media moved and its chunk
        # offsets with it; the same with 64-bit offsets.
        real.ffmpeg_file(self.path("d short.m4a"), {"title": real.SHORT})
        fast = os.path.join(self.tmp, "fast.m4a")
        real.ffmpeg_file(fast, {"title": real.SHORT}, faststart=True)
        real.without_free_after_moov(fast, self.path("e first.m4a"))
        real.with_co64(self.path("e first.m4a"), self.path("f co64.m4a"))
        names = ("a.m4a", "b.m4a", "c.m4a", "d short.m4a", "e first.m4a", "f co64.m4a")
        rewritten = names[3:]
        before = {name: real.read(self.path(name)) for name in names}
        code, out, err = fold_tool(self.lib)
        self.assertEqual(code, 0, err)
        self.assertEqual(len(out.splitlines()), 6)
        saved = {name: real.read(self.path(name)) for name in rewritten}
        for name in rewritten:
            self.assertEqual(len(saved[name]), len(before[name]) - 2, name)
        code, out, err = fold_tool("--undo")
        self.assertEqual(code, 0, err)
        for name in names:
            self.assertEqual(real.read(self.path(name)), before[name], name)
        self.assertIn("undone 6, already as before 0, left 0", err)
        for name in rewritten:
            self.assertEqual(MP4(self.path(name)).tags["\xa9nam"], [real.SHORT], name)
            self.assertEqual(real.probe_tags(self.path(name))["title"], real.SHORT, name)
        # The undo's undo writes the rewritten files again.
        code, out, err = fold_tool("--undo")
        self.assertEqual(code, 0, err)
        for name in rewritten:
            self.assertEqual(real.read(self.path(name)), saved[name], name)

    def test_a_fragmented_file_with_no_room_is_left_with_the_reason(self):
        path = self.path("frag.m4a")
        real.run("ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1",
                 "-c:a", "aac", "-metadata", "title=" + real.SHORT,
                 "-movflags", "+frag_keyframe+empty_moov", "-y", path)
        data = real.read(path)
        code, out, err = fold_tool(path)
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn("left as it is: Title, no free atom takes the change, and the file cannot "
                      "be rewritten", err)
        self.assertEqual(real.read(path), data)


if __name__ == "__main__":
    unittest.main()
