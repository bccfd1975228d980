"""tarnwick-fold and the editor on real files that the system will not let
them read or save: each failure says the cause the system gave, the file keeps
its bytes, and the run exits 1.

The causes come from the system itself: a file without permission for a user
that is not root, an immutable file (chattr +i), a read-only bind mount and a
full tmpfs. A case that this machine cannot set up (no root, no mount, a file
system without the immutable flag) is skipped with the reason.

Run by ctest with TARNWICK_FOLD, TARNWICK_ATTR_TOOL, TARNWICK_REAL_FILES and
PYTHONPATH (tests/fixtures) in the environment.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["TARNWICK_FOLD"]
ATTR_TOOL = os.environ["TARNWICK_ATTR_TOOL"]
SOURCE = os.path.join(os.environ["TARNWICK_REAL_FILES"], "ffmpeg_fullwidth.wma")
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def quiet(*cmd):
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True).returncode == 0


class FailureCausesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="failure-causes-")
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.file = os.path.join(self.dir, "song.wma")
        shutil.copyfile(SOURCE, self.file)

    def fold(self, *, as_nobody=False):
        prefix = NOBODY if as_nobody and os.geteuid() == 0 else []
        # A journal folder that the user of the run may write in.
        state = tempfile.mkdtemp(dir=self.dir)
        os.chmod(state, 0o777)
        done = subprocess.run(prefix + [PROGRAM, self.file], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60,
                              env=dict(os.environ, XDG_STATE_HOME=state))
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def assertFails(self, reason, **how):
        original = read(self.file)
        code, out, err = self.fold(**how)
        self.assertEqual((code, out), (1, ""), err)
        self.assertEqual(err.splitlines()[0], "tarnwick-fold: %s: %s" % (self.file, reason))
        self.assertEqual(read(self.file), original)

    def need_root(self):
        if os.geteuid() == 0 and not shutil.which("setpriv"):
            self.skipTest("running as root without setpriv")

    def mount(self, *args):
        if os.geteuid() != 0 or not quiet("mount", *args):
            self.skipTest("cannot mount here: mount " + " ".join(args))
        self.addCleanup(quiet, "umount", "-l", args[-1])

    def test_a_file_without_write_permission(self):
        self.need_root()
        os.chmod(self.file, 0o644)
        if os.geteuid() != 0:
            os.chmod(self.file, 0o444)
        self.assertFails("save failed: permission denied", as_nobody=True)

    def test_a_file_without_read_permission(self):
        self.need_root()
        os.chmod(self.file, 0o000 if os.geteuid() == 0 else 0o200)
        self.assertFails("cannot be read: permission denied", as_nobody=True)

    def test_an_immutable_file(self):
        if not quiet("chattr", "+i", self.file):
            self.skipTest("chattr +i is not possible here")
        self.addCleanup(quiet, "chattr", "-i", self.file)
        self.assertFails("save failed: operation not permitted")

    def test_a_read_only_file_system(self):
        view = os.path.join(self.dir, "view")
        os.mkdir(view)
        source = self.dir + "/src"
        os.mkdir(source)
        os.rename(self.file, os.path.join(source, "song.wma"))
        self.mount("--bind", source, view)
        if not quiet("mount", "-o", "remount,bind,ro", view):
            self.skipTest("cannot remount read-only here")
        self.file = os.path.join(view, "song.wma")
        self.assertFails("save failed: read-only file system")

    def test_a_full_disk_in_a_save_that_grows_the_header(self):
        disk = os.path.join(self.dir, "disk")
        os.mkdir(disk)
        self.mount("-t", "tmpfs", "-o", "size=%d" % (os.path.getsize(SOURCE) + 8192), "tmpfs",
                   disk)
        self.file = os.path.join(disk, "song.wma")
        shutil.copyfile(SOURCE, self.file)
        original = read(self.file)
        # A longer title: the header outgrows its place and the file is
        # written anew beside itself, on a disk with no room for it.
        done = subprocess.run([ATTR_TOOL, "set", self.file, "Title", "x" * 4000],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"Flush: 0xA004040F", done.stderr)  # WMED_E_WRITE, disk full
        self.assertEqual(read(self.file), original)
        self.assertEqual(os.listdir(disk), ["song.wma"])



class WalkMessagesTest(unittest.TestCase):
    """What a walk says of what it cannot take: each line names the cause,
    and a path that holds a control character keeps its line one line."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="walk-messages-")
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def fold(self, *paths, as_nobody=False):
        prefix = NOBODY if as_nobody and os.geteuid() == 0 else []
        done = subprocess.run(prefix + [PROGRAM, "-n"] + list(paths), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60, cwd=self.dir)
        return done.returncode, done.stdout.decode(), done.stderr.decode().splitlines()

    def test_each_line_says_the_cause(self):
        os.symlink("loop2.wma", os.path.join(self.dir, "loop1.wma"))
        os.symlink("loop1.wma", os.path.join(self.dir, "loop2.wma"))
        cases = [
            # (what is named, the exit status, the line)
            ("loop1.wma", 1, "tarnwick-fold: loop1.wma: cannot be read: symbolic link loop"),
            ("/dev/null", 1, "tarnwick-fold: /dev/null: not a regular file"),
        ]
        for named, status, line in cases:
            with self.subTest(named):
                code, out, err = self.fold(named)
                self.assertEqual((code, out, err[0]), (status, "", line), err)

    def test_a_folder_that_cannot_be_read(self):
        if os.geteuid() == 0 and not shutil.which("setpriv"):
            self.skipTest("running as root without setpriv")
        locked = os.path.join(self.dir, "locked")
        os.mkdir(locked)
        shutil.copyfile(SOURCE, os.path.join(locked, "a.wma"))
        os.chmod(locked, 0o000)
        self.addCleanup(os.chmod, locked, 0o755)
        code, out, err = self.fold(self.dir, as_nobody=True)
        self.assertEqual((code, out), (1, ""), err)
        self.assertEqual(err[0], "tarnwick-fold: %s: cannot be read: permission denied" % locked)

    def test_a_link_to_nothing_in_a_walk_is_said_and_passed_over(self):
        lib = os.path.join(self.dir, "lib")
        os.mkdir(lib)
        os.symlink("gone.wma", os.path.join(lib, "dangling.wma"))
        os.symlink("gone.txt", os.path.join(lib, "dangling.txt"))  # not media: not looked at
        code, out, err = self.fold("lib")
        self.assertEqual((code, out), (0, ""), err)
        self.assertEqual(err[0], "tarnwick-fold: lib/dangling.wma: symbolic link to nothing")
        self.assertIn("passed over 1, failed 0", err[-1])
        self.assertEqual(len(err), 2, err)

    def test_a_path_with_a_control_character_keeps_each_line_one_line(self):
        lib = os.path.join(self.dir, "new\nline\tand tab")
        os.mkdir(lib)
        shutil.copyfile(SOURCE, os.path.join(lib, "a\x01.wma"))
        with open(os.path.join(lib, "b\r.wma"), "wb") as f:
            f.write(b"not a media file")
        code, out, err = self.fold(os.path.basename(lib))
        self.assertEqual(code, 0, err)
        shown = "new\\nline\\tand tab"
        self.assertEqual(len(out.splitlines()), 1, out)
        path, first_change = out.split("\t")[:2]
        self.assertEqual(path, shown + "/a\\x01.wma")
        self.assertTrue(first_change.startswith("Title (Content Description): "), out)
        self.assertEqual(err[0], "tarnwick-fold: %s/b\\r.wma: not a media file" % shown)


if __name__ == "__main__":
    unittest.main()
