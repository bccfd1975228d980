"""The Linux program and the Windows program, each given the whole fixture set
by one drop and OK, leave byte-identical files; so does tarnwick-fold.exe
walking a folder of the same files with --first-copy, and tarnwick-fold.exe --every-copy --tag
beside tarnwick-fold with the same options, on Windows Media and on MP3 files;
and tarnwick-fold.exe undoes its own run from its journal, also from another
folder than the one the run started in."""

import os
import shutil
import subprocess
import unittest

import asf_file
import asf_fixtures as fx
import asf_guids
from wine_case import EXE, REAL_FILES, WineCase, read
import wine_env

LINUX = os.environ.get("TARNWICK_LINUX", "")
FOLD_EXE = os.environ.get("TARNWICK_FOLD_EXE", "")
LINUX_FOLD = os.environ.get("TARNWICK_LINUX_FOLD", "")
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
            done = subprocess.run(["wine", FOLD_EXE, "--first-copy", wine_env.windows_path(folder)],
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

    def test_every_copy_tags_and_a_protected_file(self):
        if not FOLD_EXE or not LINUX_FOLD:
            self.skipTest("tarnwick-fold.exe or tarnwick-fold not built")
        options = ["--every-copy", "--tag", "Author"]
        protected = asf_file.add_top_level(read(os.path.join(REAL_FILES, "kid3_fullwidth.wma")),
                                           [asf_file.obj(asf_guids.DIGITAL_SIGNATURE, bytes(32))])
        folders = []
        for side in ("linux", "windows"):
            folder = os.path.join(self.tmp, side)
            self.copies(folder)
            with open(os.path.join(folder, "signed.wma"), "wb") as f:
                f.write(protected)
            folders.append(folder)
        linux = subprocess.run([LINUX_FOLD] + options + [folders[0]], capture_output=True,
                               timeout=60)
        windows = subprocess.run(["wine", FOLD_EXE] + options + [wine_env.windows_path(folders[1])],
                                 env=self.wine.env, capture_output=True, timeout=60)
        for done in (linux, windows):
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn(b"signed.wma: protected: left as it is", done.stderr)
        self.assertEqual(len(windows.stdout.splitlines()), len(linux.stdout.splitlines()))
        for name in NAMES + ["signed.wma"]:
            with self.subTest(name):
                self.assertEqual(read(os.path.join(folders[1], name)),
                                 read(os.path.join(folders[0], name)))
        self.assertEqual(read(os.path.join(folders[1], "signed.wma")), protected)

    def test_mp3_files(self):
        if not FOLD_EXE or not LINUX_FOLD:
            self.skipTest("tarnwick-fold.exe or tarnwick-fold not built")
        import id3_files as F
        made = os.path.join(self.tmp, "made")
        os.makedirs(made)
        bare = os.path.join(made, "bare.mp3")
        F.bare_mp3(bare)
        audio = read(bare)
        os.remove(bare)
        F.ffmpeg_mp3(os.path.join(made, "ffmpeg23.mp3"), 3)
        F.ffmpeg_mp3(os.path.join(made, "ffmpeg24.mp3"), 4)
        for encoding, padding in ((1, 0), (3, 0), (3, 500)):
            F.mutagen_mp3(os.path.join(made, "mutagen-%d-%d.mp3" % (encoding, padding)), audio,
                          4, encoding, padding)
        frames = [F.frame(2, fid, F.text_data(1, [F.TITLE])) for fid in ("TT2", "TAL")]
        F.with_audio(os.path.join(made, "v22.mp3"), F.tag(2, frames, 20), audio)
        footer = [F.frame(4, "TIT2", F.text_data(3, [F.TITLE]))]
        F.with_audio(os.path.join(made, "footer.mp3"), F.tag(4, footer, footer=True), audio)
        names = sorted(os.listdir(made))
        folders = []
        for side in ("linux", "windows"):
            folder = os.path.join(self.tmp, side)
            shutil.copytree(made, folder)
            folders.append(folder)
        linux = subprocess.run([LINUX_FOLD, "--tag", "TPE1", folders[0]], capture_output=True,
                               timeout=60)
        windows = subprocess.run(["wine", FOLD_EXE, "--tag", "TPE1",
                                  wine_env.windows_path(folders[1])],
                                 env=self.wine.env, capture_output=True, timeout=60)
        for done in (linux, windows):
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn(b"footer.mp3: left as it is: Title, no room in the tag", done.stderr)
        self.assertEqual(len(windows.stdout.splitlines()), len(names) - 1)
        for name in names:
            with self.subTest(name):
                original = read(os.path.join(made, name))
                on_linux = read(os.path.join(folders[0], name))
                self.assertEqual(read(os.path.join(folders[1], name)), on_linux)
                self.assertEqual(on_linux != original, name != "footer.mp3")
                self.assertEqual(len(on_linux), len(original))

    def test_a_run_of_tarnwick_fold_exe_is_undone_from_its_journal(self):
        if not FOLD_EXE:
            self.skipTest("tarnwick-fold.exe not built")
        folder = os.path.join(self.tmp, "undo")
        paths = self.copies(folder)
        before = {path: read(path) for path in paths}
        journal = os.path.join(self.tmp, "run.journal")
        fold = subprocess.run(["wine", FOLD_EXE, "-q", "--journal", wine_env.windows_path(journal),
                               wine_env.windows_path(folder)],
                              env=self.wine.env, capture_output=True, timeout=60)
        self.assertEqual(fold.returncode, 0, fold.stdout + fold.stderr)
        changed = [path for path in paths if read(path) != before[path]]
        self.assertGreater(len(changed), 3)
        undo = subprocess.run(["wine", FOLD_EXE, "--undo", wine_env.windows_path(journal)],
                              env=self.wine.env, capture_output=True, timeout=60)
        self.assertEqual(undo.returncode, 0, undo.stdout + undo.stderr)
        self.assertEqual(len(undo.stdout.splitlines()), len(changed), undo.stdout)
        self.assertIn(b"undone %d, already as before 0, left 0" % len(changed), undo.stderr)
        for path in paths:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(read(path), before[path])

    def test_a_run_started_in_its_folder_is_undone_from_another(self):
        if not FOLD_EXE:
            self.skipTest("tarnwick-fold.exe not built")
        folder = os.path.join(self.tmp, "here")
        paths = self.copies(folder)
        before = {path: read(path) for path in paths}
        journal = wine_env.windows_path(os.path.join(self.tmp, "run.journal"))
        # One file by its drive's own working folder ("Z:name"), the rest by
        # the walk of ".".
        first = os.path.basename(paths[0])
        fold = subprocess.run(["wine", FOLD_EXE, "-q", "--journal", journal, "Z:" + first, "."],
                              cwd=folder, env=self.wine.env, capture_output=True, timeout=60)
        self.assertEqual(fold.returncode, 0, fold.stdout + fold.stderr)
        changed = [path for path in paths if read(path) != before[path]]
        self.assertGreater(len(changed), 3)
        self.assertIn(paths[0], changed)
        undo = subprocess.run(["wine", FOLD_EXE, "--undo", journal, "--no-journal"], cwd=self.tmp,
                              env=self.wine.env, capture_output=True, timeout=60)
        self.assertEqual(undo.returncode, 0, undo.stdout + undo.stderr)
        self.assertIn(b"undone %d, already as before 0, left 0" % len(changed), undo.stderr)
        for path in paths:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(read(path), before[path])
        # Each file by its absolute path.
        shown = sorted(line.split("\t")[0] for line in undo.stdout.decode().splitlines())
        self.assertEqual(shown, sorted(wine_env.windows_path(os.path.realpath(p)) for p in changed))


if __name__ == "__main__":
    unittest.main()
