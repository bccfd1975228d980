"""tarnwick-fold.exe under Wine and tarnwick-fold on Linux leave the same bytes
in the same M4A files: each save path of the MP4 editor (a free atom grown, a
new one added, the top-level free atom beside moov, a rewrite with and
without the chunk offsets moved), on files made by ffmpeg, mutagen and
kid3-cli; and tarnwick-fold.exe --undo gives back every byte of each, the
files it wrote anew too."""

import os
import shutil
import subprocess
import sys
import unittest

from wine_case import WineCase, read
import wine_env

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mp4"))
import real_m4a_test as real  # noqa: E402

LINUX_FOLD = os.environ.get("TARNWICK_LINUX_FOLD", "")
FOLD_EXE = os.environ.get("TARNWICK_FOLD_EXE", "")


class M4aSameResultTest(WineCase):
    def test_every_save_path_gives_the_same_bytes(self):
        if not os.path.exists(FOLD_EXE) or not os.path.exists(LINUX_FOLD):
            self.fail("tarnwick-fold.exe or tarnwick-fold not built")
        made = os.path.join(self.tmp, "made")
        os.makedirs(made)
        real.make_fixtures(made)
        names = sorted(os.listdir(made))
        folders = []
        for side in ("linux", "windows"):
            folder = os.path.join(self.tmp, side)
            shutil.copytree(made, folder)
            folders.append(folder)
        linux = subprocess.run([LINUX_FOLD, "--every-copy", folders[0]], capture_output=True,
                               timeout=120)
        journal = os.path.join(self.tmp, "run.journal")
        windows = subprocess.run(["wine", FOLD_EXE, "--every-copy", "--journal",
                                  wine_env.windows_path(journal), wine_env.windows_path(folders[1])],
                                 env=self.wine.env, capture_output=True, timeout=120)
        for done in (linux, windows):
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(len(windows.stdout.splitlines()), len(names))
        self.assertEqual(len(linux.stdout.splitlines()), len(names))
        for name in names:
            with self.subTest(name):
                on_linux = read(os.path.join(folders[0], name))
                self.assertNotEqual(on_linux, read(os.path.join(made, name)))
                self.assertEqual(read(os.path.join(folders[1], name)), on_linux)
        self.assertEqual(sorted(os.listdir(folders[1])), names)

        self.assertUndone(FOLD_EXE, journal, folders[1],
                          {name: read(os.path.join(made, name)) for name in names})


if __name__ == "__main__":
    unittest.main()
