"""tarnwick.exe under Wine: a path on the command line and Enter, the same and
Escape, Enter on an empty list, and a real drop of two files (one with a Japanese name) and a folder
onto the dialog. Each run's exit code is 0."""

import os
import time
import unittest

import asf_fixtures as fx
from realfile_tools import differing_offsets, expected_offsets
from wine_case import ARTIFACTS, REAL_FILES, WineCase, read


class WineDialogTest(WineCase):
    def assertOnlyValuesChanged(self, path, fixture):
        original = os.path.join(REAL_FILES, fixture.name)
        self.assertFolded(path, fixture)
        offsets, _ = expected_offsets(original, fixture)
        self.assertEqual(differing_offsets(original, path), offsets)

    def test_command_line_path_and_enter(self):
        fixture = fx.fixture("kid3_fullwidth.wma")
        # With blanks in it, the path reaches wWinMain quoted.
        path = self.copy(fixture.name, "曲 kid3 テスト.wma")
        process, window = self.open_dialog(path)
        self.wine.press(window, "Return")
        self.assertEqual(self.wine.wait(process), 0)
        self.assertOnlyValuesChanged(path, fixture)

    def test_escape_changes_nothing(self):
        path = self.copy("ffmpeg_fullwidth.wma")
        before, mtime = read(path), os.stat(path).st_mtime_ns
        process, window = self.open_dialog(path)
        self.wine.press(window, "Escape")
        self.assertEqual(self.wine.wait(process), 0)
        self.assertEqual(read(path), before)
        self.assertEqual(os.stat(path).st_mtime_ns, mtime)

    def test_enter_on_an_empty_list(self):
        process, window = self.open_dialog()
        self.wine.press(window, "Return")
        self.assertEqual(self.wine.wait(process), 0)

    def test_drop_of_two_files_and_a_folder(self):
        japanese = "日本語の曲　ファイル.wma"
        files = [(self.copy(japanese), fx.fixture(fx.NAMED_COPIES[japanese])),
                 (self.copy("windows_style.wma"), fx.fixture("windows_style.wma"))]
        folder = os.path.join(self.tmp, "フォルダ")
        os.mkdir(folder)
        process, window = self.open_dialog()
        # The folder is listed and passed over; the batch goes on after it.
        self.wine.drop(window, [files[0][0], folder, files[1][0]])
        time.sleep(1)  # let Wine paint the list before the picture is taken
        self.wine.screenshot(os.path.join(ARTIFACTS, "wine-dialog.png"))
        self.wine.press(window, "Return")
        self.assertEqual(self.wine.wait(process), 0)
        for path, fixture in files:
            with self.subTest(os.path.basename(path)):
                self.assertOnlyValuesChanged(path, fixture)


if __name__ == "__main__":
    unittest.main()
