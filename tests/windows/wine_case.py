"""A test case that runs tarnwick.exe under Wine on files copied from the
shared fixture set into a scratch folder of its own."""

import os
import shutil
import subprocess
import tempfile
import unittest

from mutagen.asf import ASF

import wine_env

EXE = os.environ.get("TARNWICK_EXE", "")
PREFIX = os.environ.get("TARNWICK_WINE_PREFIX", "")
REAL_FILES = os.environ.get("TARNWICK_REAL_FILES", "")
ARTIFACTS = os.environ.get("TARNWICK_ARTIFACTS", "")


class WineCase(unittest.TestCase):
    def setUp(self):
        for what, path in (("TARNWICK_EXE", EXE), ("TARNWICK_WINE_PREFIX", PREFIX),
                           ("TARNWICK_REAL_FILES", REAL_FILES)):
            if not os.path.exists(path):
                self.fail("%s does not exist: %r" % (what, path))
        self.tmp = tempfile.mkdtemp(prefix="tw-")  # short: the list shows whole names
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.wine = wine_env.WineSession(PREFIX)
        self.addCleanup(self.wine.close)

    def copy(self, name, as_name=None):
        dest = os.path.join(self.tmp, as_name or name)
        shutil.copyfile(os.path.join(REAL_FILES, name), dest)
        return dest

    def open_dialog(self, *paths):
        """Starts tarnwick.exe with the paths' Windows names as its command line;
        returns the process and its dialog's window."""
        process = self.wine.start(EXE, *[wine_env.windows_path(p) for p in paths])
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process, self.wine.find_window()

    def assertUndone(self, fold_exe, journal, folder, originals):
        """tarnwick-fold.exe --undo of `journal` (with a journal of its own
        beside it) gives back every file of `folder` as `originals` (name to
        bytes) holds it, and leaves nothing else there."""
        undo = subprocess.run(["wine", fold_exe, "--undo", wine_env.windows_path(journal),
                               "--journal", wine_env.windows_path(journal + ".undo")],
                              env=self.wine.env, capture_output=True, timeout=120)
        self.assertEqual(undo.returncode, 0, undo.stdout + undo.stderr)
        self.assertIn(b"undone %d, already as before 0, left 0" % len(originals), undo.stderr)
        for name, before in originals.items():
            with self.subTest(name, undone=True):
                self.assertEqual(read(os.path.join(folder, name)), before)
        self.assertEqual(sorted(os.listdir(folder)), sorted(originals))

    def assertFolded(self, path, fixture):
        tags = ASF(path).tags
        for name, (_, after) in fixture.values.items():
            self.assertEqual(tags[name][0].value, after, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()
