"""tarnwick-fold on real FLAC, Ogg Vorbis and Opus files from ffmpeg, mutagen
and kid3-cli, beside a Windows Media file, in a folder walk: the content
decides the format whatever the name, a dry run says what a run does and
writes nothing, --tag and --first-copy, a FLAC file with no room rewritten
beside itself, --undo giving back every byte (of that file too), and a second
run that finds everything clean. Afterwards
mutagen reads the folded values, every other tag is unchanged, the audio
decodes to the same samples and the size is the same wherever the file had
room."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import mutagen
from mutagen.flac import FLAC

import comment_files_test as C

FOLD = os.environ["TARNWICK_FOLD"]


def wma(path):
    C.run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "wmav2",
          "-metadata", "title=" + C.TAGS["title"][0], "-f", "asf", path)


def two_titles(path):
    C.encode(path)
    audio = mutagen.File(path)
    audio["TITLE"] = ["ＯＮＥ", "ＴＷＯ"]
    audio.save()


def journal_blocks(path):
    """The entry counts of a journal's blocks, its end block left out."""
    data = open(path, "rb").read()
    body = struct.unpack_from("<I", data, 16)[0]
    at, counts = 24 + body, []
    while at + 16 <= len(data):
        magic, length, _ = struct.unpack_from("<III", data, at)
        assert magic == 0x4B4C4254, hex(magic)
        count = struct.unpack_from("<I", data, at + 12)[0]
        if count != 0xFFFFFFFF:
            counts.append(count)
        at += 12 + length
    return counts


class FoldTool(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-fold-comments-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def path(self, *names):
        return os.path.join(self.tmp, *names)

    def fold(self, *args):
        done = subprocess.run([FOLD, *args], capture_output=True, timeout=120, cwd=self.tmp)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def library(self):
        os.makedirs(self.path("lib", "sub"))
        C.ffmpeg_tagged(self.path("lib", "01 ffmpeg.flac"))
        C.mutagen_tagged(1024)(self.path("lib", "02 mutagen.OGG"))
        C.kid3_tagged(self.path("lib", "sub", "03 kid3.opus"))
        C.mutagen_tagged(0)(self.path("lib", "sub", "04 mutagen.Oga"))
        # The content decides, not the name.
        C.ffmpeg_tagged(self.path("lib", "05 really opus.opus"))
        os.rename(self.path("lib", "05 really opus.opus"), self.path("lib", "05 really opus.flac"))
        C.ffmpeg_tagged(self.path("lib", "06 really flac.flac"))
        os.rename(self.path("lib", "06 really flac.flac"), self.path("lib", "06 really flac.ogg"))
        wma(self.path("lib", "07 song.wma"))
        with open(self.path("lib", "08 notes.opus"), "wb") as f:
            f.write(b"OggS but not a page")
        C.encode(self.path("lib", "09 clean.flac"), {"title": "Plain", "artist": "ＡＲＴＩＳＴ"})
        return [os.path.relpath(os.path.join(d, n), self.tmp)
                for d, _, files in os.walk(self.path("lib")) for n in files]

    def test_a_library_walk_folds_by_content(self):
        names = self.library()
        comments = [n for n in names if "song" not in n and "notes" not in n and "clean" not in n]
        before = {n: open(self.path(n), "rb").read() for n in names}
        tags = {n: C.mutagen_tags(self.path(n)) for n in comments}
        samples = {n: C.decoded_md5(self.path(n))[0] for n in comments}

        code, dry, err = self.fold("-n", "-j", "1", "lib")
        self.assertEqual(code, 0, err)
        for n in names:
            self.assertEqual(open(self.path(n), "rb").read(), before[n], "a dry run wrote " + n)

        code, out, err = self.fold("-j", "4", "lib")
        self.assertEqual(code, 0, err)
        self.assertEqual(out, dry)  # a dry run says what a run does
        lines = out.splitlines()
        self.assertEqual(sorted(line.split("\t")[0] for line in lines),
                         sorted(comments + ["lib/07 song.wma"]), out)
        for line in lines:
            if line.startswith("lib/07"):
                continue
            self.assertIn("\tTitle: ＴＩＴＬＥ　Ｏｎｅ → TITLE One", line)
            self.assertIn("\tWM/AlbumTitle: ＡＬＢＵＭ　２０２４ → ALBUM 2024", line)
            self.assertIn("\tWM/AlbumArtist: ＴＨＥ　ＢＡＮＤ → THE BAND", line)
            self.assertNotIn("Author", line)
        self.assertIn("tarnwick-fold: lib/08 notes.opus: ", err)
        self.assertIn("scanned 9, changed 7 (0 of them with tags left), already clean 1, "
                      "unchanged with tags left 0, passed over 1, failed 0", err)
        for n in comments:
            expected = dict(tags[n])
            for name, (old, new) in C.TAGS.items():
                if new is not None and name in expected:
                    expected[name] = [new]
            self.assertEqual(C.mutagen_tags(self.path(n)), expected, n)
            self.assertEqual(len(open(self.path(n), "rb").read()), len(before[n]), n)
            self.assertEqual(C.decoded_md5(self.path(n))[0], samples[n], n)
        self.assertEqual(open(self.path("lib", "08 notes.opus"), "rb").read(),
                         before["lib/08 notes.opus"])

        code, out, err = self.fold("lib")
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn("changed 0 (0 of them with tags left), already clean 8", err)

    def test_tag_names_a_field_of_the_table_or_of_its_own(self):
        path = self.path("a.flac")
        C.encode(path, {"artist": "ＡＲＴＩＳＴ", "composer": "ＣＯＭＰ"})
        code, out, err = self.fold("--tag", "artist", "--tag", "COMPOSER", "a.flac")
        self.assertEqual(code, 0, err)
        self.assertIn("\tAuthor: ＡＲＴＩＳＴ → ARTIST", out)
        self.assertIn("\tcomposer: ＣＯＭＰ → COMP", out)
        tags = C.mutagen_tags(path)
        self.assertEqual((tags["artist"], tags["composer"]), (["ARTIST"], ["COMP"]))

    def test_every_copy_by_default_and_the_first_with_first_copy(self):
        for ext in (".flac", ".opus"):
            with self.subTest(ext=ext):
                path = self.path("first" + ext)
                two_titles(path)
                code, out, err = self.fold("--first-copy", "first" + ext)
                self.assertEqual(code, 0, err)
                self.assertEqual(C.mutagen_tags(path)["title"], ["ONE", "ＴＷＯ"])
                code, out, err = self.fold("first" + ext)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, "first%s\tTitle: ＴＷＯ → TWO\n" % ext)
                self.assertEqual(C.mutagen_tags(path)["title"], ["ONE", "TWO"])

    def test_an_undo_gives_back_every_byte(self):
        # The journal keeps each save's spans as the file held them, and the
        # head that a rewrite replaced: an undo writes them back, page CRCs,
        # moved FLAC blocks and a FLAC file written anew included.
        names = [n for n in self.library() if "notes" not in n and "clean" not in n]
        def tag(path):
            C.encode(path)
            audio = FLAC(path)
            audio["title"] = "Ｘ"
            audio.save()
        C.without_flac_padding(tag)(self.path("lib", "sub", "10 tight.flac"))
        names.append(os.path.join("lib", "sub", "10 tight.flac"))
        before = {n: open(self.path(n), "rb").read() for n in names}
        env = dict(os.environ, XDG_STATE_HOME=self.path("state"))
        done = subprocess.run([FOLD, "-j", "4", "lib"], capture_output=True, timeout=120,
                              cwd=self.tmp, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(all(open(self.path(n), "rb").read() != before[n] for n in names))
        done = subprocess.run([FOLD, "--undo"], capture_output=True, timeout=120, cwd=self.tmp,
                              env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        for n in names:
            self.assertEqual(open(self.path(n), "rb").read(), before[n], n)

    def test_large_entries_are_committed_in_parts(self):
        # Each of these saves changes about 12 MB in place (a title of four
        # million full-width letters): a worker's files are then committed in
        # more than one block, so that it never holds all their old and new
        # bytes at once, and the undo still gives every byte back.
        os.makedirs(self.path("big"))
        names = []
        for i in range(3):
            name = self.path("big", "%d.flac" % i)
            C.encode(name)
            audio = FLAC(name)
            audio["title"] = "Ａ" * 4_000_000
            audio.save()
            names.append(name)
        before = {n: open(n, "rb").read() for n in names}
        code, out, err = self.fold("-q", "-j", "1", "--journal", "big.journal", "big")
        self.assertEqual(code, 0, err)
        self.assertEqual(C.mutagen_tags(names[0])["title"], ["A" * 4_000_000])
        self.assertEqual(sum(journal_blocks(self.path("big.journal"))), 3)
        self.assertGreater(len(journal_blocks(self.path("big.journal"))), 1)
        code, out, err = self.fold("-q", "--undo", "big.journal")
        self.assertEqual(code, 0, err)
        for n in names:
            self.assertEqual(open(n, "rb").read(), before[n], n)

    def test_a_flac_file_with_no_room_is_written_again_beside_itself(self):
        def tag(path):
            C.encode(path)
            audio = FLAC(path)
            audio["title"] = "Ｘ"
            audio.save()
        path = self.path("tight.flac")
        C.without_flac_padding(tag)(path)
        os.chmod(path, 0o640)
        size = os.path.getsize(path)
        original = open(path, "rb").read()
        samples = C.decoded_md5(path)[0]
        code, out, err = self.fold("tight.flac")
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "tight.flac\tTitle: Ｘ → X\n")
        self.assertEqual(os.path.getsize(path), size - 2)
        self.assertEqual(C.decoded_md5(path)[0], samples)
        self.assertEqual(C.mutagen_tags(path)["title"], ["X"])
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o640)
        self.assertEqual(os.listdir(self.tmp), ["tight.flac"])
        # The journal keeps the run the rewrite replaced: an undo writes the
        # file anew once more, byte for byte the old one, and its own undo
        # gives the folded file back.
        folded = open(path, "rb").read()
        journals = tempfile.mkdtemp(prefix="tarnwick-fold-undo-")
        self.addCleanup(shutil.rmtree, journals, True)
        undo_journal = os.path.join(journals, "undo.journal")
        code, out, err = self.fold("--undo", "--journal", undo_journal)
        # The undo names the file as the journal records it: by its absolute path.
        self.assertEqual((code, out), (0, os.path.join(os.path.realpath(self.tmp), "tight.flac")
                                       + "\tTitle: X → Ｘ\n"), err)
        self.assertIn("undone 1, already as before 0, left 0", err)
        self.assertEqual(open(path, "rb").read(), original)
        self.assertEqual(C.mutagen_tags(path)["title"], ["Ｘ"])
        probe = C.run("ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "flat", path)
        self.assertIn('format.tags.title="Ｘ"'.lower(), probe.lower())
        self.assertEqual(C.decoded_md5(path)[0], samples)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o640)
        self.assertEqual(os.listdir(self.tmp), ["tight.flac"])
        code, out, err = self.fold("--undo", undo_journal)
        self.assertEqual(code, 0, err)
        self.assertEqual(open(path, "rb").read(), folded)


if __name__ == "__main__":
    unittest.main()
