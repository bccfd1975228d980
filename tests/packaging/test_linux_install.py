"""The Linux install rule: `cmake --install` puts tarnwick in bin/ and a valid
desktop entry for .wma, .wmv and .asf files in share/applications/, and
launching that entry on a file, as a file manager's "Open with" does, starts
the dialog with the file listed (OK then folds it). The second entry, "Fold
with tarnwick-fold", started on three files folds them all in a terminal."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from mutagen.asf import ASF

import asf_fixtures as fx
import fold_entry
import wine_env

BUILD = os.environ.get("TARNWICK_BUILD_DIR", "")
REAL_FILES = os.environ.get("TARNWICK_REAL_FILES", "")


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=60, **kwargs)


class LinuxInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tarnwick-install-")
        # A prefix that the fold entry's Exec line must quote.
        cls.prefix = os.path.join(cls.tmp, "my \"apps\" $HOME")
        done = run("cmake", "--install", BUILD, "--prefix", cls.prefix)
        if done.returncode:
            raise AssertionError(done.stdout + done.stderr)
        cls.entry = os.path.join(cls.prefix, "share", "applications", "tarnwick.desktop")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    def test_binary_and_valid_entry(self):
        binary = os.path.join(self.prefix, "bin", "tarnwick")
        self.assertTrue(os.access(binary, os.X_OK), binary)
        done = run("desktop-file-validate", self.entry)
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        with open(self.entry, encoding="utf-8") as f:
            self.assertIn("Exec=tarnwick %f\n", f.read())

    def test_entry_claims_each_kind_of_file(self):
        with open(self.entry, encoding="utf-8") as f:
            line = next(l for l in f if l.startswith("MimeType="))
        claimed = set(line.strip().split("=", 1)[1].split(";")) - {""}
        for name, suffix in (("ffmpeg_fullwidth.wma", ".wma"), ("ffmpeg_video.wmv", ".wmv"),
                             ("ffmpeg_fullwidth.wma", ".asf")):
            with self.subTest(suffix):
                path = os.path.join(self.tmp, "sample" + suffix)
                shutil.copyfile(os.path.join(REAL_FILES, name), path)
                # The type that shared-mime-info gives the file, as a file manager sees it.
                done = run("gio", "info", "-a", "standard::content-type", path)
                kind = done.stdout.split("standard::content-type:")[1].split()[0]
                self.assertIn(kind, claimed)

    def test_open_with_lists_the_file(self):
        fixture = fx.fixture("ffmpeg_fullwidth.wma")
        path = os.path.join(self.tmp, "曲 open with.wma")
        shutil.copyfile(os.path.join(REAL_FILES, fixture.name), path)
        display = wine_env.VirtualDisplay()
        self.addCleanup(display.close)
        env = dict(os.environ, DISPLAY=display.name, LC_ALL="C.UTF-8",
                   PATH=os.path.join(self.prefix, "bin") + os.pathsep + os.environ["PATH"])
        env.pop("QT_QPA_PLATFORM", None)
        # The started program must not hold the test's pipes: no output is kept.
        launched = subprocess.run(["gio", "launch", self.entry, path], env=env, timeout=60,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(launched.returncode, 0)
        xdotool = lambda *a: run("xdotool", *a, env=env).stdout.split()
        windows = xdotool("search", "--sync", "--onlyvisible", "--name", "^Tarnwick$")
        self.assertTrue(windows)
        xdotool("windowfocus", "--sync", windows[0])
        xdotool("key", "Return")
        # The dialog closes when the batch is done; only then is the file checked.
        deadline = time.monotonic() + 30
        while xdotool("search", "--onlyvisible", "--name", "^Tarnwick$"):
            self.assertLess(time.monotonic(), deadline, "the dialog did not close")
            time.sleep(0.2)
        tags = ASF(path).tags
        for name, (_, after) in fixture.values.items():
            self.assertEqual(tags[name][0].value, after, name)

    def test_fold_entry_folds_the_selection(self):
        entry = os.path.join(self.prefix, "share", "applications", "tarnwick.fold.desktop")
        done = run("desktop-file-validate", entry)
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("\nTerminal=true\n", text)
        self.assertEqual(fold_entry.exec_arguments(text),
                         [os.path.join(self.prefix, "libexec", "tarnwick", "fold-and-wait"), "%F"])
        fixture = fx.fixture("ffmpeg_fullwidth.wma")
        folder = tempfile.mkdtemp(dir=self.tmp)
        # PATH has no tarnwick-fold: the script takes the one installed beside it.
        env = dict(os.environ, PATH="/usr/bin:/bin", LC_ALL="C.UTF-8")
        paths, _ = fold_entry.check_folds_the_selection(
            self, entry, folder,
            lambda p: shutil.copyfile(os.path.join(REAL_FILES, fixture.name), p), env=env)
        for path in paths:
            tags = ASF(path).tags
            for name, (_, after) in fixture.values.items():
                self.assertEqual(tags[name][0].value, after, (path, name))


if __name__ == "__main__":
    unittest.main()
