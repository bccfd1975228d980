"""The Linux program and the Windows program, each given the whole fixture set
by one drop and OK, leave byte-identical files."""

import os
import shutil
import subprocess
import unittest

import asf_fixtures as fx
from wine_case import EXE, REAL_FILES, WineCase, read

LINUX = os.environ.get("TARNWICK_LINUX", "")
NAMES = [f.name for f in fx.FIXTURES] + sorted(fx.NAMED_COPIES)


class SameResultTest(WineCase):
    def fold_all(self, command, folder):
        os.makedirs(folder)
        paths = []
        for name in NAMES:
            paths.append(os.path.join(folder, name))
            shutil.copyfile(os.path.join(REAL_FILES, name), paths[-1])
        process = subprocess.Popen(command, env=self.wine.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        window = self.wine.find_window()
        self.wine.drop(window, paths)
        self.wine.press(window, "Return")
        self.assertEqual(self.wine.wait(process, timeout=60), 0)
        return paths

    def test_fixture_set(self):
        linux = self.fold_all([LINUX], os.path.join(self.tmp, "linux"))
        windows = self.fold_all(["wine", EXE], os.path.join(self.tmp, "windows"))
        for name, a, b in zip(NAMES, linux, windows):
            with self.subTest(name):
                self.assertEqual(read(a), read(b))
                original = read(os.path.join(REAL_FILES, name))
                fixture = fx.fixture(fx.NAMED_COPIES.get(name, name))
                # Both folded it, or neither touched it.
                self.assertEqual(read(a) != original, fixture.needs_fold)


if __name__ == "__main__":
    unittest.main()
