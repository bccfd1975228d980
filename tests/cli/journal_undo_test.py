"""tarnwick-fold's journal and --undo on real files (ffmpeg, mutagen, kid3-cli):
a run, its undo and the undo's undo give back the exact bytes; thousands of
files at -j 8; a file changed, replaced or gone in between is left and named;
a run killed by SIGKILL at a random moment is undone whole; a run and its
undo are undone from any folder (the journal names files by absolute paths,
links as named); a journal that is damaged or not ours is refused with nothing
written; the journal's folder and files are private; --journal, --no-journal,
dry runs, --runs, and a journal that cannot be written.

Run by ctest with TARNWICK_FOLD and TARNWICK_REAL_FILES in the environment.
"""

import glob
import hashlib
import os
import random
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ["TARNWICK_FOLD"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
FIXTURES = sorted(n for n in os.listdir(REAL_FILES) if n.endswith((".wma", ".wmv")))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def snapshot(root):
    """Every regular file below root: its bytes' digest."""
    state = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            state[os.path.relpath(path, root)] = hashlib.sha256(read(path)).hexdigest()
    return state


class JournalUndoTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="journal-undo-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "state")
        self.env = dict(os.environ, XDG_STATE_HOME=self.state)
        self.folder = os.path.join(self.state, "tarnwick")

    def library(self, name="lib", copies=1):
        root = os.path.join(self.dir, name)
        for copy in range(copies):
            folder = os.path.join(root, "%04d" % copy) if copies > 1 else root
            os.makedirs(folder)
            for fixture in FIXTURES:
                shutil.copyfile(os.path.join(REAL_FILES, fixture), os.path.join(folder, fixture))
        return root

    def fold(self, *args, timeout=300, cwd=None):
        done = subprocess.run([PROGRAM] + list(args), cwd=cwd or self.dir, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def folder_of_its_own(self, name):
        folder = os.path.join(self.dir, name)
        os.makedirs(folder, exist_ok=True)
        return folder

    def journals(self):
        return sorted(glob.glob(os.path.join(self.folder, "*.journal")))

    def test_a_run_its_undo_and_the_undos_undo(self):
        lib = self.library()
        before = snapshot(lib)
        code, folded_out, err = self.fold("lib")
        self.assertEqual(code, 0, err)
        folded = snapshot(lib)
        self.assertNotEqual(folded, before)
        # The folder and the journal are the user's alone.
        self.assertEqual(stat.S_IMODE(os.stat(self.folder).st_mode), 0o700)
        [journal] = self.journals()
        self.assertEqual(stat.S_IMODE(os.stat(journal).st_mode), 0o600)
        changed = folded_out.count("\n")
        code, out, err = self.fold("--runs")
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\tfold\t%d files\tnot undone\t%s\n$"
                         % (changed, journal))

        # A dry run of the undo says what it would do and writes nothing.
        code, preview, err = self.fold("--undo", "-n")
        self.assertEqual(code, 0, err)
        self.assertEqual(snapshot(lib), folded)
        self.assertEqual(len(self.journals()), 1, "a dry run wrote a journal")

        code, out, err = self.fold("--undo")
        self.assertEqual(code, 0, err)
        self.assertEqual(out, preview)
        self.assertEqual(snapshot(lib), before)
        # Its lines are the run's the other way round, each file by the
        # absolute path that the journal records.
        first = folded_out.splitlines()[0].split("\t")
        name, rest = first[1].split(": ", 1)
        old, new = rest.split(" \u2192 ")
        self.assertIn("%s\t%s: %s \u2192 %s\n"
                      % (os.path.join(os.path.realpath(self.dir), first[0]), name, new, old), out)
        self.assertIn("undone %d, already as before 0, left 0" % changed, err)
        runs = self.fold("--runs")[1].splitlines()
        self.assertEqual(len(runs), 2)
        self.assertIn("\tundo of %s\t%d files\tnot undone\t" % (os.path.basename(journal), changed),
                      runs[0])
        self.assertTrue(runs[1].endswith("\tundone\t" + journal), runs[1])

        # The undo is a run like any other: undoing it folds again.
        code, out, err = self.fold("--undo")
        self.assertEqual(code, 0, err)
        self.assertEqual(snapshot(lib), folded)
        # The first run named again: its files hold what it wrote, so it is
        # undone once more; then they hold the old bytes, which counts as undone.
        code, out, err = self.fold("--undo", journal)
        self.assertEqual(code, 0, err)
        self.assertEqual(snapshot(lib), before)
        self.assertEqual(self.fold("--undo", journal)[:2], (0, ""))
        self.assertIn("undone 0, already as before %d, left 0" % changed,
                      self.fold("--undo", journal)[2])

    def test_the_dialogs_rules_and_tags_are_journalled_too(self):
        for options in (["--first-copy"], ["--first-copy", "--tag", "Author"], ["--tag", "author"]):
            with self.subTest(options):
                shutil.rmtree(os.path.join(self.dir, "lib"), True)
                lib = self.library()
                before = snapshot(lib)
                code, out, err = self.fold(*(options + ["lib"]))
                self.assertEqual(code, 0, err)
                self.assertNotEqual(snapshot(lib), before)
                code, undo_out, err = self.fold("--undo")
                self.assertEqual(code, 0, err)
                self.assertEqual(snapshot(lib), before)
                self.assertEqual(len(undo_out.splitlines()), len(out.splitlines()))

    def test_an_mp3_file_is_journalled_and_undone(self):
        os.makedirs(os.path.join(self.dir, "mp3"))
        path = os.path.join(self.dir, "mp3", "song.mp3")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=1", "-metadata", "title=ＴＩＴＬＥ　１",
                        "-metadata", "album=ＡＬＢＵＭ", path], check=True, timeout=60)
        before = read(path)
        code, out, err = self.fold("mp3")
        self.assertEqual(code, 0, err)
        self.assertIn("mp3/song.mp3\t", out)
        self.assertNotEqual(read(path), before)
        code, out, err = self.fold("--undo")
        self.assertEqual(code, 0, err)
        self.assertEqual(read(path), before)

    def test_thousands_of_files_at_eight_jobs_and_a_file_changed_between(self):
        lib = self.library(copies=300)  # 3,900 files, 2,400 of them changed
        before = snapshot(lib)
        code, out, err = self.fold("-q", "-j", "8", "lib")
        self.assertEqual(code, 0, err)
        folded = snapshot(lib)
        changed = [p for p in before if before[p] != folded[p]]
        self.assertGreater(len(changed), 2000)
        # One file changed by another program in a folded value, one replaced,
        # one gone; one changed outside what the run wrote (its last byte).
        touched, replaced, gone, elsewhere = ("0000/ffmpeg_fullwidth.wma",
                                              "0001/kid3_fullwidth.wma",
                                              "0002/mutagen_library.wma",
                                              "0003/ffmpeg_fullwidth.wma")
        with open(os.path.join(lib, touched), "r+b") as f:
            data = bytearray(f.read())
            offset = data.find("TITLE One".encode("utf-16-le"))
            self.assertGreater(offset, 0)
            data[offset] = ord("X")
            f.seek(0)
            f.write(data)
        changed_bytes = read(os.path.join(lib, touched))
        os.rename(os.path.join(lib, replaced), os.path.join(lib, replaced + ".old"))
        shutil.copyfile(os.path.join(lib, replaced + ".old"), os.path.join(lib, replaced))
        os.remove(os.path.join(lib, replaced + ".old"))
        os.remove(os.path.join(lib, gone))
        with open(os.path.join(lib, elsewhere), "r+b") as f:
            f.seek(-1, os.SEEK_END)
            last = f.read(1)
            f.seek(-1, os.SEEK_END)
            f.write(bytes([last[0] ^ 0xFF]))

        code, out, err = self.fold("-q", "--undo")
        self.assertEqual(code, 1, err)
        recorded = os.path.realpath(lib)
        self.assertIn("tarnwick-fold: %s/%s: left as it is: changed since the run (its bytes are "
                      "not those the run wrote)\n" % (recorded, touched), err)
        self.assertIn("tarnwick-fold: %s/%s: left as it is: another file by that name since the "
                      "run (moved or replaced)\n" % (recorded, replaced), err)
        self.assertIn("tarnwick-fold: %s/%s: left as it is: gone since the run\n"
                      % (recorded, gone), err)
        self.assertIn("undone %d, already as before 0, left 3" % (len(changed) - 3), err)
        after = snapshot(lib)
        for path in before:
            with self.subTest(path):
                if path == gone:
                    self.assertNotIn(path, after)
                elif path == touched:
                    self.assertEqual(read(os.path.join(lib, touched)), changed_bytes)
                elif path == replaced:
                    self.assertEqual(after[path], folded[path])
                elif path == elsewhere:
                    original = bytearray(read(os.path.join(REAL_FILES, "ffmpeg_fullwidth.wma")))
                    original[-1] ^= 0xFF
                    self.assertEqual(read(os.path.join(lib, path)), bytes(original))
                else:
                    self.assertEqual(after[path], before[path])
        # A run not undone whole is not marked undone.
        self.assertIn("\tnot undone\t", self.fold("--runs")[1].splitlines()[1])

    def test_a_run_and_its_undo_are_undone_from_any_folder(self):
        lib = self.library(copies=2)
        recorded = os.path.realpath(lib)
        before = snapshot(lib)
        other, third = self.folder_of_its_own("other"), self.folder_of_its_own("third")
        # The journal where it is kept by default, and one named by a path
        # relative to each run's own folder.
        for fold_args, undo_args, undo_undo_args in (
                ((), (), ()),
                (("--journal", "../mine.journal"), ("../mine.journal", "--journal", "undo.journal"),
                 ("../other/undo.journal", "--no-journal"))):
            with self.subTest(fold_args):
                shutil.rmtree(lib)
                self.library(copies=2)
                code, out, err = self.fold(*(fold_args + (".",)), cwd=lib)
                self.assertEqual(code, 0, err)
                folded = snapshot(lib)
                changed = [p for p in before if folded[p] != before[p]]
                self.assertGreater(len(changed), 3)
                # The run says each file as it was named.
                self.assertEqual(sorted(l.split("\t")[0] for l in out.splitlines()),
                                 sorted("./" + p for p in changed))

                code, out, err = self.fold("--undo", *undo_args, cwd=other)
                self.assertEqual(code, 0, err)
                self.assertIn("undone %d, already as before 0, left 0" % len(changed), err)
                self.assertEqual(snapshot(lib), before)
                self.assertEqual(sorted(l.split("\t")[0] for l in out.splitlines()),
                                 sorted(os.path.join(recorded, p) for p in changed))

                # The undo's own journal too, from a third folder.
                code, out, err = self.fold("--undo", *undo_undo_args, cwd=third)
                self.assertEqual(code, 0, err)
                self.assertIn("undone %d, already as before 0, left 0" % len(changed), err)
                self.assertEqual(snapshot(lib), folded)
                self.assertEqual(sorted(l.split("\t")[0] for l in out.splitlines()),
                                 sorted(os.path.join(recorded, p) for p in changed))

    def test_an_absolute_path_is_recorded_as_given_and_a_link_as_named(self):
        lib = self.library()
        os.symlink("lib", os.path.join(self.dir, "link"))
        before = snapshot(lib)
        # Absolute: kept as it is. Relative: joined to the run's folder, its
        # "./" dropped, the link and ".." kept.
        absolute = os.path.join(self.dir, "link", ".", "ffmpeg_fullwidth.wma")
        relative = "./link/../lib/kid3_fullwidth.wma"
        code, out, err = self.fold(absolute, relative)
        self.assertEqual(code, 0, err)
        self.assertEqual([l.split("\t")[0] for l in out.splitlines()], [absolute, relative])
        code, out, err = self.fold("--undo", cwd=self.folder_of_its_own("other"))
        self.assertEqual(code, 0, err)
        self.assertEqual(snapshot(lib), before)
        self.assertEqual([l.split("\t")[0] for l in out.splitlines()],
                         [absolute, os.path.realpath(self.dir) + "/link/../lib/kid3_fullwidth.wma"])

    def test_a_run_killed_at_a_random_moment_is_undone_whole(self):
        rounds = random.Random(os.environ.get("TARNWICK_KILL_SEED", time.time_ns()))
        for round_ in range(4):
            with self.subTest(round_):
                shutil.rmtree(os.path.join(self.dir, "lib"), True)
                shutil.rmtree(self.state, True)
                lib = self.library(copies=200)
                before = snapshot(lib)
                process = subprocess.Popen([PROGRAM, "-q", "-j", "8", "lib"], cwd=self.dir,
                                           env=self.env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rounds.uniform(0.005, 0.25))
                process.send_signal(signal.SIGKILL)
                process.wait(timeout=60)
                journals = self.journals()
                if not journals:
                    # Killed before the journal was made: nothing was saved.
                    self.assertEqual(snapshot(lib), before)
                    continue
                # Named: a journal killed before its first entry undoes nothing.
                code, out, err = self.fold("-q", "--undo", journals[0])
                self.assertEqual(code, 0, err)
                self.assertEqual(snapshot(lib), before)

    def test_an_undo_stopped_by_sigint_leaves_each_file_whole_and_a_second_undo_ends_it(self):
        lib = self.library(copies=150)
        before = snapshot(lib)
        code, _, err = self.fold("-q", "-j", "8", "lib")
        self.assertEqual(code, 0, err)
        folded = snapshot(lib)
        journal = self.journals()[0]
        changed = sum(before[p] != folded[p] for p in before)
        randomness = random.Random(os.environ.get("TARNWICK_KILL_SEED", time.time_ns()))
        process = subprocess.Popen([PROGRAM, "-q", "--undo", journal], cwd=self.dir,
                                   env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        # Once the handler is set, a SIGINT asks for an orderly stop.
        deadline = time.monotonic() + 30
        while process.poll() is None and time.monotonic() < deadline:
            with open("/proc/%d/status" % process.pid) as status:
                if any(l.startswith("SigCgt:") and int(l.split()[1], 16) & (1 << (signal.SIGINT - 1))
                       for l in status):
                    break
        time.sleep(randomness.uniform(0.0, 0.05))
        process.send_signal(signal.SIGINT)
        err = process.communicate(timeout=60)[1].decode()
        if process.returncode == 130:
            self.assertRegex(err, r"tarnwick-fold: interrupted; undo of ")
        else:
            self.assertEqual(process.returncode, 0, err)  # it ended before the signal
        # Every file is whole: either as the run left it or as before it.
        middle = snapshot(lib)
        for path in before:
            self.assertIn(middle[path], (before[path], folded[path]), path)
        # The stopped undo did not mark the run undone; naming it again ends the work.
        code, _, err = self.fold("-q", "--undo", journal)
        self.assertEqual(code, 0, err)
        undone_now = sum(middle[p] != before[p] for p in before)
        self.assertIn("undone %d, already as before %d, left 0" % (undone_now, changed - undone_now),
                      err)
        self.assertEqual(snapshot(lib), before)

    def test_a_damaged_journal_or_one_not_ours_is_refused_and_nothing_is_written(self):
        lib = self.library()
        self.assertEqual(self.fold("-q", "lib")[0], 0)
        folded = snapshot(lib)
        [journal] = self.journals()
        good = read(journal)
        cases = [
            ("flipped", good[:200] + bytes([good[200] ^ 1]) + good[201:], "damaged journal"),
            ("other_version", good[:8] + b"\x09" + good[9:], "another version"),
            ("text", b"Title: \xef\xbc\xa1\n", "not a journal of tarnwick-fold"),
            ("empty", b"", "not a journal of tarnwick-fold"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                with open(journal, "wb") as f:
                    f.write(data)
                for args in (["--undo"], ["--undo", journal]):
                    code, out, err = self.fold(*args)
                    self.assertEqual((code, out), (1, ""), err)
                    self.assertIn(reason, err)
                    self.assertEqual(snapshot(lib), folded)
                    self.assertEqual(self.journals(), [journal], "the refused undo wrote a journal")
                self.assertRegex(self.fold("--runs")[1], "\tcannot be read: [^\t]*" + reason)

    def test_journal_options_dry_runs_and_a_journal_that_cannot_be_written(self):
        lib = self.library()
        before = snapshot(lib)
        # A dry run and --no-journal write none.
        self.assertEqual(self.fold("-n", "lib")[0], 0)
        self.assertEqual(self.fold("--check", "lib")[0], 3)
        self.assertEqual(self.fold("--no-journal", "-q", "lib")[0], 0)
        self.assertNotEqual(snapshot(lib), before)
        self.assertFalse(os.path.exists(self.folder))
        shutil.rmtree(lib)
        lib = self.library()
        # A run that changes nothing leaves none either.
        other = self.library("clean")
        for path in glob.glob(os.path.join(other, "*")):
            if "clean" not in os.path.basename(path):
                os.remove(path)
        self.assertEqual(self.fold("clean")[0], 0)
        self.assertEqual(self.journals(), [])
        # The journal cannot be written: the run stops before the first save.
        with open(os.path.join(self.dir, "blocker"), "w") as f:
            f.write("a file where the folder would be")
        env = dict(self.env, XDG_STATE_HOME=os.path.join(self.dir, "blocker"))
        done = subprocess.run([PROGRAM, "lib"], cwd=self.dir, env=env, capture_output=True,
                              timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"")
        self.assertIn(b"tarnwick-fold: journal: ", done.stderr)
        self.assertIn(b"/blocker/tarnwick: not a directory", done.stderr)
        self.assertEqual(snapshot(lib), before)
        # --journal FILE: there, and never over a file that exists.
        code, _, err = self.fold("--journal", "blocker", "lib")
        self.assertEqual(code, 1)
        self.assertIn("file exists", err)
        self.assertEqual(snapshot(lib), before)
        code, _, err = self.fold("--journal=mine.journal", "-q", "lib")
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "mine.journal")))
        self.assertNotEqual(snapshot(lib), before)
        code, _, err = self.fold("--no-journal", "--undo", "mine.journal")
        self.assertEqual(code, 0, err)
        self.assertEqual(snapshot(lib), before)
        self.assertEqual(self.journals(), [], "--no-journal wrote a journal")
        # Bad usage.
        for args in (["--journal", "x", "--no-journal", "lib"], ["--undo", "a", "b"],
                     ["--runs", "lib"]):
            self.assertEqual(self.fold(*args)[0], 2, args)


if __name__ == "__main__":
    unittest.main()
