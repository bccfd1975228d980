"""The Linux program and the Windows program, each given the whole fixture set
by one drop and OK, leave byte-identical files; so does tarnwick-fold.exe
walking a folder of the same files."""

import os
import shutil
import subprocess
import unittest

import asf_fixtures as fx
from wine_case import EXE, REAL_FILES, WineCase, read
import wine_env

LINUX = os.environ.get("TARNWICK_LINUX", "")
FOLD_EXE = os.environ.get("TARNWICK_FOLD_EXE", "")
NAMES = [f.name for f in fx.FIXTURES] + sorted(fx.NAMED_COPIES)


class SameResultTest(WineCase):
    def copies(self, folder):
        os.makedirs(folder)
        paths = []
        for name in NAMES:
            paths.append(os.path.join(folder, name))
            shutil.copyfile(os.path.join(REAL_FILES, name), paths[-1])
        return paths

    def fold_all(self, command, folder):
        paths = self.copies(folder)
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
        results = [windows]
        if FOLD_EXE:
            folder = os.path.join(self.tmp, "fold")
            results.append(self.copies(folder))
            done = subprocess.run(["wine", FOLD_EXE, wine_env.windows_path(folder)],
                                  env=self.wine.env, capture_output=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for i, name in enumerate(NAMES):
            with self.subTest(name):
                on_linux = read(linux[i])
                for result in results:
                    self.assertEqual(read(result[i]), on_linux, result[i])
                original = read(os.path.join(REAL_FILES, name))
                fixture = fx.fixture(fx.NAMED_COPIES.get(name, name))
                # All folded it, or none touched it.
                self.assertEqual(on_linux != original, fixture.needs_fold)


if __name__ == "__main__":
    unittest.main()
