"""tarnwick-fold on real mounts that the test makes (as root): every file
is folded exactly once, with no false failure, exit 0, and the same output
at -j 1, 8 and 32.

- A FUSE file system of our own (flat_fuse.py) that lists every entry with
  the inode number 0xFFFFFFFF and cuts every read to 100 bytes.
- overlayfs over two tmpfs layers, whose inode numbers repeat between them,
  and over two file systems (the test folder's and a tmpfs).
- Files bind-mounted over other files, with a hard link of a covered file.

Each case mounts inside its own temporary folder and unmounts in its
clean-up, whatever happened, so the cases can run side by side. Where the
machine cannot mount (not root, no /dev/fuse, no overlayfs) a case is skipped
with the reason; under CI (CI=true, run as root) it fails instead.

Run by ctest with TARNWICK_FOLD and TARNWICK_REAL_FILES in the environment.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = os.environ["TARNWICK_FOLD"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
FUSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "flat_fuse.py")
NEEDS_FOLD = os.path.join(REAL_FILES, "ffmpeg_fullwidth.wma")
CLEAN = os.path.join(REAL_FILES, "ffmpeg_clean.wma")
JOBS = (1, 8, 32)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*cmd):
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


class MountsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.mkdtemp(prefix="mounts-ref-")
        try:
            shutil.copyfile(NEEDS_FOLD, os.path.join(work, "a.wma"))
            done = run(PROGRAM, "-q", os.path.join(work, "a.wma"))
            assert done.returncode == 0, done.stderr
            cls.folded = read(os.path.join(work, "a.wma"))
        finally:
            shutil.rmtree(work)
        cls.clean = read(CLEAN)
        cls.unfolded = read(NEEDS_FOLD)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="mounts-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def cannot(self, reason):
        if os.environ.get("CI") == "true":
            self.fail("cannot run under CI: " + reason)
        self.skipTest(reason)

    def need_root(self):
        if os.geteuid() != 0:
            self.cannot("mounting needs root")

    def mount(self, *args):
        done = run("mount", *args)
        if done.returncode != 0:
            self.cannot("mount %s: %s" % (" ".join(args), done.stderr.decode().strip()))
        # Clean-ups run last in, first out: what is mounted later goes first.
        self.addCleanup(run, "umount", "-l", args[-1])

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def put(self, path, needs_fold):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(NEEDS_FOLD if needs_fold else CLEAN, path)

    def fold_everywhere(self, make, roots, expect_changed, check, scanned=None):
        """For each -j: `make` lays the files out afresh, the run folds
        `roots`, and `check` looks at the files afterwards. The runs must
        agree with each other line for line."""
        outputs = {}
        for jobs in JOBS:
            with self.subTest(jobs=jobs):
                make()
                done = run(PROGRAM, "-j", str(jobs), *roots)
                out, err = done.stdout.decode(), done.stderr.decode()
                self.assertEqual(done.returncode, 0, err)
                changed = sorted(line.split("\t")[0] for line in out.splitlines())
                self.assertEqual(changed, sorted(expect_changed), out + err)
                self.assertEqual(len(err.splitlines()), 1, err)  # the summary alone
                self.assertIn("failed 0", err)
                if scanned is not None:
                    self.assertIn("scanned %d," % scanned, err)
                check()
                outputs[jobs] = (out, err)
        self.assertEqual(len(set(outputs.values())), 1, outputs)

    # FUSE that lists no inode numbers and reads 100 bytes at a time.
    def test_fuse_without_inode_numbers_and_with_short_reads(self):
        self.need_root()
        if not os.path.exists("/dev/fuse"):
            self.cannot("no /dev/fuse")
        source, view = self.path("source"), self.path("view")
        os.mkdir(view)
        names = ["album%d/track%02d.wma" % (i % 3, i) for i in range(24)]

        def make():
            shutil.rmtree(source, True)
            for i, name in enumerate(names):
                self.put(os.path.join(source, name), i % 2 == 0)

        make()
        server = subprocess.Popen([sys.executable, FUSE, source, view, "--short", "100"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)

        def stop():
            run("umount", "-l", view)
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
            server.stderr.close()

        self.addCleanup(stop)
        for _ in range(200):
            if os.path.ismount(view) or server.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.ismount(view):
            stop()
            self.cannot("the FUSE file system did not mount: " +
                        server.stderr.read().decode(errors="replace").strip())
        listed = {entry.name: entry.inode() for entry in os.scandir(os.path.join(view, "album0"))}
        self.assertEqual(set(listed.values()), {0xFFFFFFFF}, listed)

        def check():
            for i, name in enumerate(names):
                self.assertEqual(read(os.path.join(source, name)),
                                 self.folded if i % 2 == 0 else self.clean, name)

        expect = [os.path.join(view, name) for i, name in enumerate(names) if i % 2 == 0]
        self.fold_everywhere(make, [view], expect, check)

    # overlayfs over two tmpfs layers: the layers number their files alike.
    def test_overlay_over_two_tmpfs_layers(self):
        self.overlay_case(lower_on_tmpfs=True)

    # overlayfs over two file systems: the lower layer where the test's folder
    # is (ext4 here), the upper one on tmpfs.
    def test_overlay_over_two_file_systems(self):
        self.overlay_case(lower_on_tmpfs=False)

    def overlay_case(self, lower_on_tmpfs):
        self.need_root()
        lower, upper, merged = self.path("lower"), self.path("upper"), self.path("merged")
        for folder in (lower, upper, merged):
            os.mkdir(folder)
        if lower_on_tmpfs:
            self.mount("-t", "tmpfs", "tmpfs", lower)
        self.mount("-t", "tmpfs", "tmpfs", upper)
        self.addCleanup(lambda: os.path.ismount(merged) and run("umount", "-l", merged))
        # Only in the lower layer, only in the upper one, and in both (the
        # upper one's hides the lower one's). Odd numbers are clean.
        lower_names = ["album/l%02d.wma" % i for i in range(10)] + ["album/both.wma"]
        upper_names = ["album/u%02d.wma" % i for i in range(10)] + ["album/both.wma"]
        names = sorted(set(lower_names + upper_names))

        def folds(name):
            return name.endswith("both.wma") or int(name[-6:-4]) % 2 == 0

        def make():
            # A new overlay over new layers for every run.
            if os.path.ismount(merged):
                self.assertEqual(run("umount", merged).returncode, 0)
            for layer in (lower, upper):
                for entry in os.listdir(layer):
                    shutil.rmtree(os.path.join(layer, entry))
            for name in lower_names:
                self.put(os.path.join(lower, name), folds(name) and name != "album/both.wma")
            for name in upper_names:
                self.put(os.path.join(upper, "data", name), folds(name))
            os.mkdir(os.path.join(upper, "work"))
            done = run("mount", "-t", "overlay", "overlay", "-o",
                       "lowerdir=%s,upperdir=%s/data,workdir=%s/work" % (lower, upper, upper),
                       merged)
            if done.returncode != 0:
                self.cannot("cannot mount overlayfs: " + done.stderr.decode().strip())

        make()
        upper_inodes = {os.stat(os.path.join(upper, "data", n)).st_ino for n in upper_names}
        lower_inodes = {os.stat(os.path.join(lower, n)).st_ino for n in lower_names}
        if lower_on_tmpfs:
            self.assertTrue(upper_inodes & lower_inodes, "the layers were to share inode numbers")
        else:
            self.assertNotEqual(os.stat(lower).st_dev, os.stat(upper).st_dev)

        def check():
            for name in names:
                self.assertEqual(read(os.path.join(merged, name)),
                                 self.folded if folds(name) else self.clean, name)

        expect = [os.path.join(merged, name) for name in names if folds(name)]
        self.fold_everywhere(make, [merged], expect, check)

        # The layers walked first, then the overlay: each file the overlay
        # shows is a layer's file met before, and is left out; the lower
        # layer's both.wma, which the upper one's hides, is a file of its own.
        expect = [os.path.join(upper, "data", name) for name in upper_names if folds(name)] + \
            [os.path.join(lower, name) for name in lower_names
             if folds(name) and name not in upper_names]
        self.fold_everywhere(make, [upper, lower, merged], expect, check,
                             scanned=len(names) + 1)

    # Files mounted over other files, one of them with a hard link.
    def test_bind_mounts_over_files_with_hard_links(self):
        self.need_root()
        lib, other = self.path("lib"), self.path("other")
        os.mkdir(other)
        self.mount("-t", "tmpfs", "tmpfs", other)

        self.put(os.path.join(lib, "a.wma"), True)   # covered by k.wma
        os.mkdir(os.path.join(lib, "sub"))
        os.link(os.path.join(lib, "a.wma"), os.path.join(lib, "sub/h.wma"))
        self.put(os.path.join(lib, "k.wma"), True)
        self.put(os.path.join(lib, "m.wma"), False)  # covered by t.wma of a tmpfs
        self.put(os.path.join(other, "t.wma"), True)
        self.put(os.path.join(lib, "z.wma"), True)
        self.mount("--bind", os.path.join(lib, "k.wma"), os.path.join(lib, "a.wma"))
        self.mount("--bind", os.path.join(other, "t.wma"), os.path.join(lib, "m.wma"))
        self.assertNotEqual(os.stat(os.path.join(lib, "a.wma")).st_ino,
                            os.stat(os.path.join(lib, "sub/h.wma")).st_ino)

        def remake():
            # The mounts stay; the files under them are laid out afresh.
            for path, needs_fold in ((os.path.join(lib, "k.wma"), True),
                                     (os.path.join(lib, "sub/h.wma"), True),
                                     (os.path.join(other, "t.wma"), True),
                                     (os.path.join(lib, "z.wma"), True)):
                with open(path, "r+b") as f:
                    f.write(self.unfolded if needs_fold else self.clean)

        def check():
            for name in ("k.wma", "sub/h.wma", "z.wma", "m.wma"):
                self.assertEqual(read(os.path.join(lib, name)), self.folded, name)
            self.assertEqual(read(os.path.join(other, "t.wma")), self.folded)

        # a.wma is k.wma, reached first under its mounted name; h.wma is the
        # file a.wma covers, and is folded too; m.wma is the tmpfs's t.wma.
        expect = [os.path.join(lib, name) for name in ("a.wma", "m.wma", "sub/h.wma", "z.wma")]
        self.fold_everywhere(remake, [lib], expect, check)


if __name__ == "__main__":
    unittest.main()
