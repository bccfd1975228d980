"""tarnwick-fold's options around a run: --first-copy against the dialog's
pass, --check's exit status, --files-from (lines, NULs, the standard input),
.mp3 and .flac files, and --help and --version on a full device.

Run by ctest with TARNWICK_FOLD, TARNWICK_PASS_DRIVER (the dialog's pass over
one file) and TARNWICK_REAL_FILES in the environment.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["TARNWICK_FOLD"]
DIALOG_PASS = os.environ["TARNWICK_PASS_DRIVER"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
FIXTURES = sorted(n for n in os.listdir(REAL_FILES) if n.endswith((".wma", ".wmv")))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class FoldOptionsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="fold-options-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.env = dict(os.environ, XDG_STATE_HOME=os.path.join(self.dir, "state"))

    def copies(self, folder):
        os.makedirs(os.path.join(self.dir, folder))
        paths = []
        for name in FIXTURES:
            paths.append(os.path.join(self.dir, folder, name))
            shutil.copyfile(os.path.join(REAL_FILES, name), paths[-1])
        return paths

    def run_fold(self, args, **kwargs):
        done = subprocess.run([PROGRAM] + args, cwd=self.dir, capture_output=True, timeout=120,
                              env=self.env, **kwargs)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_first_copy_writes_the_bytes_of_the_dialogs_pass(self):
        dialog = self.copies("dialog")
        tool = self.copies("tool")
        for path in dialog:
            subprocess.run([DIALOG_PASS, path], check=True, timeout=60)
        code, _, err = self.run_fold(["--first-copy", "tool"])
        self.assertEqual(code, 0, err)
        for a, b in zip(dialog, tool):
            with self.subTest(os.path.basename(a)):
                self.assertEqual(read(b), read(a))
        # The default goes further than the dialog on ffmpeg's files.
        every = self.copies("every")
        self.assertEqual(self.run_fold(["every"])[0], 0)
        self.assertNotEqual(read(every[FIXTURES.index("ffmpeg_fullwidth.wma")]),
                            read(dialog[FIXTURES.index("ffmpeg_fullwidth.wma")]))

    def test_check_says_by_its_status_whether_a_file_would_change(self):
        paths = self.copies("lib")
        before = [read(p) for p in paths]
        code, out, err = self.run_fold(["--check", "lib"])
        self.assertEqual(code, 3, err)
        self.assertIn("would change", err)
        self.assertTrue(out)
        self.assertEqual([read(p) for p in paths], before, "--check wrote")
        self.assertEqual(self.run_fold(["-q", "lib"])[0], 0)
        code, out, err = self.run_fold(["--check", "lib"])
        self.assertEqual((code, out), (0, ""), err)
        # A failure outweighs a pending change.
        code, _, err = self.run_fold(["--check", "lib", "missing.wma"])
        self.assertEqual(code, 1, err)

    def test_files_from_takes_lines_nuls_and_the_standard_input(self):
        paths = self.copies("lib")
        names = [os.path.relpath(p, self.dir) for p in paths]
        # One path a line, with a carriage return and a blank line, in one run.
        with open(os.path.join(self.dir, "list"), "w") as f:
            f.write("\r\n".join(names[:3]) + "\n\n")
        code, out, err = self.run_fold(["-n", "--files-from", "list", names[3]])
        self.assertEqual(code, 0, err)
        self.assertEqual(err.count("tarnwick-fold: scanned"), 1)
        self.assertIn("scanned 4,", err)
        # NUL-separated from the standard input: a name with a newline in it.
        odd = os.path.join(self.dir, "lib", "two\nlines.wma")
        shutil.copyfile(os.path.join(REAL_FILES, "ffmpeg_fullwidth.wma"), odd)
        code, out, err = self.run_fold(["-0", "--files-from=-"],
                                       input=("lib/two\nlines.wma\0" + names[0] + "\0").encode())
        self.assertEqual(code, 0, err)
        self.assertIn("scanned 2,", err)
        self.assertIn("lib/two\\nlines.wma\t", out)
        # A list that cannot be read, and -0 alone.
        code, _, err = self.run_fold(["--files-from", "missing-list"])
        self.assertEqual(code, 1)
        self.assertEqual(err, "tarnwick-fold: --files-from: missing-list: no such file or "
                              "directory\n")
        self.assertEqual(self.run_fold(["-0", "lib"])[0], 2)

    def test_flac_and_mp3_names_of_other_content_are_passed_over_named_or_found(self):
        # An .mp3 is folded by its content (an ID3v2 tag, or an MPEG audio
        # frame); one holding neither, and a .flac holding no FLAC, are passed
        # over aloud.
        os.makedirs(os.path.join(self.dir, "lib"))
        contents = {"song.mp3": b"ID3\x04\x00\x00\x00\x00\x00\x00 not asf",
                    "other.mp3": b"not an mp3 at all", "song.FLAC": b"no flac here"}
        for name, data in contents.items():
            with open(os.path.join(self.dir, "lib", name), "wb") as f:
                f.write(data)
        code, out, err = self.run_fold(["lib"])
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn("tarnwick-fold: lib/song.FLAC: not a media file\n", err)
        self.assertIn("tarnwick-fold: lib/other.mp3: not a media file\n", err)
        self.assertNotIn("song.mp3", err)  # an empty ID3v2 tag: nothing to fold
        self.assertIn("already clean 1, unchanged with tags left 0, passed over 2,", err)
        code, out, err = self.run_fold(["lib/other.mp3"])
        self.assertEqual(code, 1)
        self.assertIn("tarnwick-fold: lib/other.mp3: not a media file\n", err)

    def test_help_and_version_on_a_full_device_fail_with_the_cause(self):
        for option in ("--help", "--version"):
            with self.subTest(option), open("/dev/full", "wb") as full:
                done = subprocess.run([PROGRAM, option], stdout=full, stderr=subprocess.PIPE,
                                      timeout=60)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr,
                                 b"tarnwick-fold: standard output: no space left on device\n")
        code, out, err = self.run_fold(["--help"])
        self.assertEqual(code, 0, err)
        for listed in ("--first-copy", "--every-copy", "--check", "--files-from", "-0, --null",
                       "      --            take every argument after it as a path"):
            self.assertIn(listed, out)


if __name__ == "__main__":
    unittest.main()
