"""The editor's Windows file layer under Wine, driven by win_edit.exe (the
editor called directly) and tarnwick-fold.exe: a save that must rewrite the
file and replace it, its undo from a journal (and the undo's undo), one that
fits the padding, and an in-place fold of a file over 4 GiB. Paths carry
Japanese characters and blanks."""

import os
import subprocess
import unittest

from mutagen.asf import ASF

import asf_fixtures as fx
from wine_case import REAL_FILES, WineCase, read
import wine_env

WIN_EDIT = os.environ.get("TARNWICK_WIN_EDIT", "")
FOLD_EXE = os.environ.get("TARNWICK_FOLD_EXE", "")
LONGER_TITLE = "Ａ ｌｏｎｇｅｒ title than any of the fixtures has: " + "ｘ" * 40


class WineFileLayerTest(WineCase):
    def run_exe(self, exe, *args):
        done = subprocess.run(["wine", exe, *args], env=self.wine.env, capture_output=True,
                              timeout=60)
        return done.returncode, (done.stdout + done.stderr).replace(b"\r\n", b"\n")

    def edit(self, path, *pairs):
        return self.run_exe(WIN_EDIT, wine_env.windows_path(path), *pairs)

    def assertMediaKept(self, path, name):
        self.assertEqual(fx.media_bytes(path), fx.media_bytes(os.path.join(REAL_FILES, name)))
        self.assertEqual(fx.read_header(path).file_size, os.path.getsize(path))

    def test_rewrite_replaces_the_file(self):
        name = "ffmpeg_fullwidth.wma"  # no padding: a longer value needs a new file
        path = self.copy(name, "書き換え テスト.wma")
        old_size = os.path.getsize(path)
        self.assertEqual(self.edit(path, "Title", LONGER_TITLE, "WM/AlbumArtist", "ｘ")[0], 0)
        tags = ASF(path).tags
        self.assertEqual(tags["Title"][0].value, LONGER_TITLE)
        self.assertEqual(tags["WM/AlbumArtist"][0].value, "ｘ")
        self.assertGreater(os.path.getsize(path), old_size)
        self.assertMediaKept(path, name)
        self.assertEqual(os.listdir(self.tmp), ["書き換え テスト.wma"])  # no temporary file left

    def test_a_rewrite_is_undone_from_its_journal(self):
        name = "ffmpeg_fullwidth.wma"  # no padding: the save writes the file anew
        path = self.copy(name, "元に戻す テスト.wma")
        original = read(path)
        journal = os.path.join(self.tmp, "run.journal")
        undo_journal = os.path.join(self.tmp, "undo.journal")
        code, output = self.edit_journalled(journal, path, "Title", LONGER_TITLE)
        self.assertEqual(code, 0, output)
        rewritten = read(path)
        self.assertGreater(len(rewritten), len(original))
        # The file is replaced by a rename while no handle holds it open.
        code, output = self.run_exe(FOLD_EXE, "--undo", wine_env.windows_path(journal),
                                    "--journal", wine_env.windows_path(undo_journal))
        self.assertEqual(code, 0, output)
        self.assertIn(b"undone 1, already as before 0, left 0", output)
        self.assertEqual(read(path), original)
        code, output = self.run_exe(FOLD_EXE, "--undo", wine_env.windows_path(undo_journal),
                                    "--no-journal")
        self.assertEqual(code, 0, output)
        self.assertEqual(read(path), rewritten)
        self.assertEqual(sorted(n for n in os.listdir(self.tmp) if not n.endswith(".undone")),
                         ["run.journal", "undo.journal", "元に戻す テスト.wma"])

    def edit_journalled(self, journal, path, *pairs):
        return self.run_exe(WIN_EDIT, "--journal", wine_env.windows_path(journal),
                            wine_env.windows_path(path), *pairs)

    def test_padding_takes_the_growth(self):
        name = "windows_style.wma"  # a Padding Object in the Header Extension
        path = self.copy(name, "パディング.wma")
        old_size = os.path.getsize(path)
        self.assertEqual(self.edit(path, "Title", LONGER_TITLE)[0], 0)
        self.assertEqual(ASF(path).tags["Title"][0].value, LONGER_TITLE)
        self.assertEqual(os.path.getsize(path), old_size)
        self.assertMediaKept(path, name)

    def test_what_cannot_be_opened(self):
        folder = os.path.join(self.tmp, "フォルダ.wma")
        os.mkdir(folder)
        # A pipe whose writer never writes: a read of it would wait for ever.
        fifo = os.path.join(self.tmp, "パイプ.wma")
        os.mkfifo(fifo)
        writer = os.open(fifo, os.O_RDWR)
        self.addCleanup(os.close, writer)
        for path, code in ((os.path.join(self.tmp, "ない.wma"), "A0040003"),  # CANNOT_READ
                           (folder, "A0040004"),                          # NOT_REGULAR_FILE
                           (fifo, "A0040004")):
            with self.subTest(os.path.basename(path)):
                self.assertEqual(self.edit(path, "Title", "x"), (1, b"Open: 0x%s\n" % code.encode()))

    def test_fold_tool_on_a_file_over_4_gib(self):
        fixture = fx.fixture("kid3_fullwidth.wma")
        path = self.copy(fixture.name, "大きい ファイル.wma")
        original = read(path)
        size = 5 << 30
        os.truncate(path, size)  # sparse: the media data runs on in zeros
        code, output = self.run_exe(FOLD_EXE, wine_env.windows_path(path))
        self.assertEqual(code, 0, output)
        self.assertEqual(os.path.getsize(path), size)
        # Written in place: the file is still sparse, not a 5 GiB copy.
        self.assertLess(os.stat(path).st_blocks * 512, 1 << 20)
        self.assertFolded(path, fixture)
        with open(path, "rb") as f:
            head = f.read(len(original))
        changed = [i for i in range(len(original)) if head[i] != original[i]]
        header_size = fx.read_header(path).size
        self.assertTrue(changed)
        self.assertLess(max(changed), header_size)


if __name__ == "__main__":
    unittest.main()
