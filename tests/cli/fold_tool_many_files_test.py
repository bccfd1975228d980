"""tarnwick-fold on a tree of thousands of real files.

The same output, byte for byte and in the same order, for any -j. And an
orderly stop: at SIGINT or SIGTERM at a random moment, when the reader of the
standard output goes away (`| head -1`), and when the standard output is full
(`> /dev/full`). After a stop every file is either folded or byte-identical to
what it was, the change lines name exactly the files that changed, and the
summary says that the run was interrupted.

Run by ctest with TARNWICK_FOLD, TARNWICK_REAL_FILES and PYTHONPATH (see
fold_tool_test.py).
"""

import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ["TARNWICK_FOLD"]
FOLDERS, PER_FOLDER = 60, 50  # 3000 files; every other one needs the fold
SUMMARY = re.compile(rb"^tarnwick-fold: (interrupted; )?scanned (\d+), changed (\d+) "
                     rb"\(0 of them with tags left\), already clean (\d+), "
                     rb"unchanged with tags left 0, passed over 0, failed 0$")


def default_signals():
    # A child of a process that ignores SIGINT would ignore it too.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)


def wait_until_caught(process, number, timeout=30):
    """Waits until the process catches the signal (its handler is set), so that
    a moment aimed at the run does not fall in the start-up, where the signal
    would still end the process at once. False if it ended first."""
    mask = 1 << (number - 1)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        try:
            with open("/proc/%d/status" % process.pid) as status:
                for line in status:
                    if line.startswith("SigCgt:") and int(line.split()[1], 16) & mask:
                        return True
        except FileNotFoundError:
            return False
        time.sleep(0.001)
    return False


def names():
    """The tree's files in the order of the walk, every other one to fold."""
    listed = []
    for folder in range(FOLDERS):
        # Some folders one level deeper, so that the walk goes down and up.
        parent = "lib/set%d/" % (folder // 20) if folder % 3 else "lib/"
        for track in range(PER_FOLDER):
            listed.append("%sdisc%02d/track%03d.wma" % (parent, folder, track))
    listed.sort(key=lambda name: name.split("/"))
    return listed


class ManyFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="fold-many-")
        source = os.environ["TARNWICK_REAL_FILES"]
        cls.fullwidth = os.path.join(source, "ffmpeg_fullwidth.wma")
        cls.clean = os.path.join(source, "ffmpeg_clean.wma")
        with open(cls.fullwidth, "rb") as f:
            cls.before = f.read()
        with open(cls.clean, "rb") as f:
            cls.clean_bytes = f.read()
        # What a fold makes of the file that needs it.
        single = os.path.join(cls.work, "single.wma")
        shutil.copyfile(cls.fullwidth, single)
        subprocess.run([PROGRAM, "-q", single], check=True)
        with open(single, "rb") as f:
            cls.after = f.read()
        assert cls.after != cls.before

        cls.names = names()
        cls.to_fold = set(cls.names[0::2])
        cls.template = os.path.join(cls.work, "template")
        for name in cls.names:
            path = os.path.join(cls.template, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copyfile(cls.fullwidth if name in cls.to_fold else cls.clean, path)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def fresh_tree(self):
        root = tempfile.mkdtemp(dir=self.work)
        shutil.copytree(os.path.join(self.template, "lib"), os.path.join(root, "lib"))
        return root

    def changed_files(self, root):
        """The files that were folded; fails on a file that is neither folded
        nor as it was."""
        changed = []
        for name in self.names:
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            if name not in self.to_fold:
                self.assertEqual(data, self.clean_bytes, name)
            elif data == self.after:
                changed.append(name)
            else:
                self.assertEqual(data, self.before, name + ": neither folded nor as it was")
        return changed

    def summary(self, err):
        line = err.rstrip(b"\n").split(b"\n")[-1]
        match = SUMMARY.match(line)
        self.assertIsNotNone(match, err[-500:])
        interrupted, scanned, changed, clean = match.groups()
        return interrupted is not None, int(scanned), int(changed), int(clean)

    def check_stopped_run(self, root, out, err):
        """The checks after a run that may have been stopped: returns whether it was."""
        changed = self.changed_files(root)
        listed = [line.split(b"\t")[0].decode() for line in out.splitlines()]
        self.assertEqual(listed, changed, "the change lines name exactly the changed files")
        interrupted, scanned, summary_changed, clean = self.summary(err)
        self.assertEqual(summary_changed, len(changed))
        self.assertEqual(scanned, summary_changed + clean)
        # A stop that comes when every file is already taken lets them all
        # finish: the run was still interrupted, and says so.
        if interrupted:
            self.assertLessEqual(scanned, len(self.names))
        else:
            self.assertEqual(scanned, len(self.names))
        return interrupted, scanned

    def test_any_number_of_jobs_gives_the_same_bytes_in_the_same_order(self):
        results = []
        for jobs in ("1", "3", "8", "32"):
            root = self.fresh_tree()
            done = subprocess.run([PROGRAM, "-j", jobs, "lib"], cwd=root, capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr[-300:])
            self.assertEqual(self.changed_files(root), sorted(self.to_fold, key=self.names.index))
            results.append((jobs, done.stdout, done.stderr))
        first = results[0]
        self.assertEqual(len(first[1].splitlines()), len(self.to_fold))
        for jobs, out, err in results[1:]:
            self.assertEqual(out, first[1], "-j %s" % jobs)
            self.assertEqual(err, first[2], "-j %s" % jobs)

    def test_a_signal_at_a_random_moment_stops_in_good_order(self):
        # The length of a whole run, for the moments to aim at.
        root = self.fresh_tree()
        start = time.monotonic()
        subprocess.run([PROGRAM, "-q", "-j", "2", "lib"], cwd=root, check=True, timeout=120)
        whole = time.monotonic() - start
        randomness = random.Random()
        seed = randomness.randrange(1 << 30)
        randomness.seed(seed)
        for number, name in ((signal.SIGINT, "SIGINT"), (signal.SIGTERM, "SIGTERM")):
            caught = False
            # A moment can fall after the run's end on a busy machine: try again.
            for attempt in range(6):
                root = self.fresh_tree()
                with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                    process = subprocess.Popen([PROGRAM, "-j", "2", "lib"], cwd=root, stdout=out,
                                               stderr=err, stdin=subprocess.DEVNULL,
                                               preexec_fn=default_signals)
                    wait_until_caught(process, number)
                    time.sleep(randomness.uniform(0.05, 0.6) * whole / (attempt + 1))
                    process.send_signal(number)
                    code = process.wait(timeout=120)
                    out.seek(0)
                    err.seek(0)
                    out, err = out.read(), err.read()
                context = "%s, seed %d, attempt %d" % (name, seed, attempt)
                stopped, scanned = False, 0
                with self.subTest(context):
                    stopped, scanned = self.check_stopped_run(root, out, err)
                    self.assertEqual(code, 128 + number if stopped else 0, err[-300:])
                # Caught once it cut the run short: files were left untaken.
                if stopped and scanned < len(self.names):
                    caught = True
                    break
            self.assertTrue(caught, "%s never arrived during a run (seed %d)" % (name, seed))

    def test_a_reader_that_goes_away_stops_the_run(self):
        root = self.fresh_tree()
        done = subprocess.run(["sh", "-c", '"$0" -j 2 lib 2>err | head -1 >first', PROGRAM],
                              cwd=root, stdin=subprocess.DEVNULL, timeout=120)
        self.assertEqual(done.returncode, 0)
        with open(os.path.join(root, "err"), "rb") as f:
            err = f.read()
        with open(os.path.join(root, "first"), "rb") as f:
            first = f.read()
        lines = err.rstrip(b"\n").split(b"\n")
        self.assertEqual(lines[-1], b"tarnwick-fold: standard output: broken pipe")
        interrupted, scanned, changed, _ = self.summary(b"\n".join(lines[:-1]))
        self.assertTrue(interrupted, err)
        self.assertLess(scanned, len(self.names))
        self.assertEqual(len(self.changed_files(root)), changed)
        self.assertTrue(first.startswith(self.names[0].encode() + b"\t"), first)

    def test_a_full_standard_output_stops_the_run(self):
        root = self.fresh_tree()
        with open("/dev/full", "wb") as full:
            done = subprocess.run([PROGRAM, "-j", "2", "lib"], cwd=root, stdout=full,
                                  stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
        self.assertEqual(done.returncode, 1, done.stderr[-300:])
        lines = done.stderr.rstrip(b"\n").split(b"\n")
        self.assertEqual(lines[-1], b"tarnwick-fold: standard output: no space left on device")
        interrupted, scanned, changed, _ = self.summary(b"\n".join(lines[:-1]))
        self.assertTrue(interrupted)
        self.assertLess(scanned, len(self.names))
        self.assertEqual(len(self.changed_files(root)), changed)


if __name__ == "__main__":
    unittest.main()
