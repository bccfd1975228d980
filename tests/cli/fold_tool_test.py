"""tarnwick-fold on a real folder tree.

The tree holds files made by ffmpeg, mutagen and kid3-cli, nested under
Japanese folder names, with files that are not media, a damaged one, a link
back up the tree (a loop), a second name for one file, and a name that is not
UTF-8. Every run is checked against what the files hold afterwards, read back
by mutagen.

Run by ctest with TARNWICK_FOLD (the program), TARNWICK_REAL_FILES (the shared
fixture set) and PYTHONPATH (asf_fixtures.py) in the environment.
"""

import os
import pty
import shutil
import subprocess
import tempfile
import unittest

import asf_fixtures
from mutagen.asf import ASF

PROGRAM = os.environ["TARNWICK_FOLD"]

# The tree, as (path below the root, the fixture it is a copy of). Bytes, so
# that a name that is not UTF-8 can be among them.
ALBUM = "lib/音楽/アルバム　１".encode()
KID3 = "lib/音楽/ｋｉｄ３".encode()
MEDIA = [
    (ALBUM + b"/ffmpeg_fullwidth.wma", "ffmpeg_fullwidth.wma"),
    (ALBUM + b"/ffmpeg_clean.wma", "ffmpeg_clean.wma"),
    (ALBUM + b"/mixed_ranges.wma", "mixed_ranges.wma"),
    (ALBUM + b"/tildes.WMA", "ffmpeg_tildes.wma"),
    ("lib/音楽/日本語の曲　ファイル.wma".encode(), "ffmpeg_fullwidth.wma"),
    (KID3 + b"/kid3_fullwidth.wma", "kid3_fullwidth.wma"),
    (b"lib/mutagen/mutagen_library.wma", "mutagen_library.wma"),
    (b"lib/mutagen/mutagen_empty_title.wma", "mutagen_empty_title.wma"),
    (b"lib/mutagen/VIDEO.WMV", "ffmpeg_video.wmv"),
    (b"lib/other/windows_style.asf", "windows_style.wma"),
    (b"lib/caf\xe9 only artist.wma", "ffmpeg_album_artist_only.wma"),
]
NOT_MEDIA = b"lib/other/fake.wma"        # text with a media extension
DAMAGED = b"lib/other/truncated.wma"     # the first bytes of a real file
IGNORED = [KID3 + b"/notes.txt", b"lib/other/cover.jpg"]
ALIAS = b"lib/alias.wma"                 # a link to the first media file
LOOP = b"lib/other/loop"                 # a link to lib

# The changed files in the order of the walk: each folder's entries in byte
# order, depth first. alias.wma comes before the folder of the file it names,
# so the file is listed under that name and only once.
CHANGED_ORDER = [
    (ALIAS, "ffmpeg_fullwidth.wma"),
    (b"lib/caf\xe9 only artist.wma", "ffmpeg_album_artist_only.wma"),
    (b"lib/mutagen/VIDEO.WMV", "ffmpeg_video.wmv"),
    (b"lib/mutagen/mutagen_library.wma", "mutagen_library.wma"),
    (b"lib/other/windows_style.asf", "windows_style.wma"),
    (ALBUM + b"/mixed_ranges.wma", "mixed_ranges.wma"),
    ("lib/音楽/日本語の曲　ファイル.wma".encode(), "ffmpeg_fullwidth.wma"),
    (KID3 + b"/kid3_fullwidth.wma", "kid3_fullwidth.wma"),
]
PASSED_OVER = [
    b"tarnwick-fold: lib/other/fake.wma: not a media file",
    b"tarnwick-fold: lib/other/truncated.wma: damaged header",
]
# The mutagen file's album title is a byte array: the pass leaves it, and says so.
LEFT = b"tarnwick-fold: lib/mutagen/mutagen_library.wma: left as it is: WM/AlbumTitle, " \
       b"not text (byte array)"
SCANNED = 13  # eleven media files (one of them under two names), fake, truncated


def players_line(path, fixture_name):
    """The line for a file whose copy that players show (ffmpeg's lowercase
    "title") the dialog's rules leave full-width; None for a file without one."""
    tags = ASF(os.path.join(os.environ["TARNWICK_REAL_FILES"], fixture_name)).tags
    if "title" not in tags or not any(0xFF01 <= ord(c) <= 0xFF5D or c == "\u3000"
                                      for c in str(tags["title"][0])):
        return None
    return (b"tarnwick-fold: " + path + b": left as it is: title (Extended Content "
            b"Description), a copy that players show (folded without --first-copy)")


def players_lines():
    return [line for line in (players_line(p, n) for p, n in CHANGED_ORDER) if line]


def change_line(path, fixture_name):
    fx = asf_fixtures.fixture(fixture_name)
    line = path
    for name in asf_fixtures.FOLDED:
        if name in fx.values and fx.values[name][0] != fx.values[name][1]:
            before, after = fx.values[name]
            line += ("\t%s: %s \u2192 %s" % (name, before, after)).encode()
    return line


def run(args, cwd):
    result = subprocess.run([PROGRAM, "--first-copy"] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return result.returncode, result.stdout, result.stderr


def snapshot(root):
    """Every regular file under root (links not followed): bytes and mtime."""
    state = {}
    for folder, dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            with open(path, "rb") as f:
                state[os.path.relpath(path, root)] = (f.read(), os.stat(path).st_mtime_ns)
    return state


def screen(data):
    """The lines that a terminal shows for `data`: a carriage return goes back
    to the start of the line and what follows overwrites it."""
    lines, line, column = [], [], 0
    for char in data.decode():
        if char == "\r":
            column = 0
        elif char == "\n":
            lines.append("".join(line).rstrip(" "))
            line, column = [], 0
        else:
            if column < len(line):
                line[column] = char
            else:
                line.append(char)
            column += 1
    if line:
        lines.append("".join(line).rstrip(" "))
    return [text for text in lines if text]


def tag_values(path):
    tags = ASF(path).tags
    return {name: str(tags[name][0]) for name in asf_fixtures.FOLDED
            if name in tags and not isinstance(tags[name][0].value, bytes)}


class FoldToolTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="fold-tool-")
        source = os.environ["TARNWICK_REAL_FILES"]
        made = {fx.name: os.path.join(source, fx.name) for fx in asf_fixtures.FIXTURES}
        cls.template = os.path.join(cls.work, "template").encode()
        for relative, name in MEDIA:
            target = os.path.join(cls.template, relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(made[name], target)
        with open(os.path.join(cls.template, NOT_MEDIA), "w") as f:
            f.write("Title: ＡＢＣ\n")
        with open(made["ffmpeg_fullwidth.wma"], "rb") as f:
            head = f.read(200)
        with open(os.path.join(cls.template, DAMAGED), "wb") as f:
            f.write(head)
        for relative in IGNORED:
            with open(os.path.join(cls.template, relative), "wb") as f:
                f.write(b"\xff\xd8 not media")
        os.symlink("音楽/アルバム　１/ffmpeg_fullwidth.wma".encode(),
                   os.path.join(cls.template, ALIAS))
        os.symlink(b"..", os.path.join(cls.template, LOOP))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def fresh_tree(self):
        root = tempfile.mkdtemp(dir=self.work).encode()
        shutil.copytree(os.path.join(self.template, b"lib"), os.path.join(root, b"lib"),
                        symlinks=True)
        return root

    def expected_stdout(self):
        return b"".join(change_line(path, name) + b"\n" for path, name in CHANGED_ORDER)

    def expected_summary(self, verb, changed):
        # The file with the byte array counts as changed in the first run and
        # is never counted clean; nor is a file with a copy that players show
        # left by --first-copy. The parts add up to the files scanned.
        players = len(players_lines())
        left = 1 + players
        left_changed = left if changed else 0
        clean = SCANNED - len(PASSED_OVER) - changed - (left - left_changed)
        return ("tarnwick-fold: scanned %d, %s %d (%d of them with tags left), already clean %d, "
                "unchanged with tags left %d, passed over %d, failed 0; %d with copies that "
                "players show left full-width (leave out --first-copy to fold them)\n"
                % (SCANNED, verb, changed, left_changed, clean, left - left_changed,
                   len(PASSED_OVER), players)).encode()

    def expected_stderr(self, verb, changed):
        """The standard error in walk order: the players' copies left, the
        byte array left, the files passed over, the summary."""
        lines = []
        for path, name in CHANGED_ORDER:
            if path == b"lib/other/windows_style.asf":
                lines += PASSED_OVER
            line = players_line(path, name)
            if line:
                lines.append(line)
            if path == b"lib/mutagen/mutagen_library.wma":
                lines.append(LEFT)
        return b"\n".join(lines) + b"\n" + self.expected_summary(verb, changed)

    def test_dry_run_changes_nothing_and_lists_what_a_real_run_then_changes(self):
        root = self.fresh_tree()
        before = snapshot(root)

        code, out, err = run(["--dry-run", "lib"], root)
        self.assertEqual(code, 0, err)
        self.assertEqual(snapshot(root), before, "the dry run wrote something")
        self.assertEqual(out, self.expected_stdout())
        self.assertEqual(err, self.expected_stderr("would change", len(CHANGED_ORDER)))

        code, real_out, err = run(["lib"], root)
        self.assertEqual(code, 0, err)
        self.assertEqual(real_out, out)
        self.assertEqual(err, self.expected_stderr("changed", len(CHANGED_ORDER)))
        self.assertNotIn(b"\r", err, "a progress line without a terminal")

        # Exactly the listed files changed, to the folded values.
        after = snapshot(root)
        changed = {p for p in before if after[p] != before[p]}
        listed = {os.path.relpath(os.path.realpath(os.path.join(root, path)), root)
                  for path, _ in CHANGED_ORDER}
        self.assertEqual(changed, listed)
        for relative, name in MEDIA:
            fx = asf_fixtures.fixture(name)
            self.assertEqual(tag_values(os.path.join(root, relative)),
                             {k: a for k, (b, a) in fx.values.items()}, relative)

        # A second run finds nothing left to do and writes nothing.
        code, out, err = run(["lib"], root)
        self.assertEqual((code, out), (0, b""))
        self.assertEqual(err, self.expected_stderr("changed", 0))
        self.assertEqual(snapshot(root), after)

    def test_one_job_and_eight_jobs_give_the_same_results_in_the_same_order(self):
        results = []
        for jobs in ("1", "8"):
            root = self.fresh_tree()
            code, out, err = run(["-j", jobs, "lib"], root)
            results.append((code, out, err, snapshot(root)))
        self.assertEqual(results[0][:3], results[1][:3])
        self.assertEqual(results[0][1], self.expected_stdout())
        self.assertEqual({p: v[0] for p, v in results[0][3].items()},
                         {p: v[0] for p, v in results[1][3].items()})

    def test_one_log_of_both_streams_keeps_the_walk_order(self):
        root = self.fresh_tree()
        result = subprocess.run([PROGRAM, "--first-copy", "-j", "8", "lib"], cwd=root,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=60)
        expected = []
        for path, name in CHANGED_ORDER:
            if path == b"lib/other/windows_style.asf":
                expected += PASSED_OVER
            expected.append(change_line(path, name))
            if players_line(path, name):
                expected.append(players_line(path, name))
            if path == b"lib/mutagen/mutagen_library.wma":
                expected.append(LEFT)
        self.assertEqual(result.stdout, b"\n".join(expected) + b"\n" +
                         self.expected_summary("changed", len(CHANGED_ORDER)))

    def test_named_files_are_tried_whatever_their_extension_and_fail_loudly(self):
        root = self.fresh_tree()
        renamed = os.path.join(root, b"lib/title.dat")
        os.rename(os.path.join(root, ALBUM + b"/ffmpeg_fullwidth.wma"), renamed)
        code, out, err = run(["lib/title.dat", "lib/title.dat", "lib/other/fake.wma",
                              "lib/other/truncated.wma", "lib/nothing.wma"], root)
        self.assertEqual(code, 1)
        self.assertEqual(out, change_line(b"lib/title.dat", "ffmpeg_fullwidth.wma") + b"\n")
        self.assertEqual(err, players_line(b"lib/title.dat", "ffmpeg_fullwidth.wma") + b"\n"
                              b"tarnwick-fold: lib/other/fake.wma: not a media file\n"
                              b"tarnwick-fold: lib/other/truncated.wma: damaged header\n"
                              b"tarnwick-fold: lib/nothing.wma: no such file or folder\n"
                              b"tarnwick-fold: scanned 4, changed 1 (1 of them with tags left), "
                              b"already clean 0, unchanged with tags left 0, passed over 0, "
                              b"failed 3; 1 with copies that players show left full-width "
                              b"(leave out --first-copy to fold them)\n")

    def test_quiet_prints_only_failures(self):
        root = self.fresh_tree()
        code, out, err = run(["-q", "lib", "missing"], root)
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, b"tarnwick-fold: missing: no such file or folder\n")
        self.assertEqual(tag_values(os.path.join(root, KID3 + b"/kid3_fullwidth.wma"))["Title"],
                         "KID3 Title")

    def test_bad_usage(self):
        for args, message in [([], b"no file or folder given"),
                              (["-n"], b"no file or folder given"),
                              (["--force", "lib"], b"unknown option '--force'"),
                              (["-j", "0", "lib"], b"--jobs takes a number from 1 to 1024, not '0'"),
                              (["lib", "--jobs"], b"--jobs needs a number")]:
            code, out, err = run(args, self.work)
            self.assertEqual((code, out), (2, b""), args)
            self.assertEqual(err, b"tarnwick-fold: " + message +
                             b"\nTry 'tarnwick-fold --help' for more information.\n", args)

    def test_help_and_version(self):
        code, out, err = run(["--help"], self.work)
        self.assertEqual((code, err), (0, b""))
        self.assertTrue(out.startswith(b"Usage: tarnwick-fold [OPTIONS] PATH...\n"), out)
        for option in (b"--dry-run", b"--every-copy", b"--tag NAME"):
            self.assertIn(option, out)
        code, out, err = run(["--version"], self.work)
        self.assertEqual((code, err), (0, b""))
        self.assertRegex(out, rb"^tarnwick-fold \d+\.\d+\.\d+\n$")

    def test_progress_on_a_terminal_is_wiped_before_other_lines(self):
        root = self.fresh_tree()
        leader, follower = pty.openpty()
        try:
            # lib/other first: its first two files are passed over, so the line
            # drawn after the first of them must be wiped before the second.
            process = subprocess.Popen([PROGRAM, "--first-copy", "-j", "2", "lib/other", "lib"],
                                       cwd=root,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=follower)
            os.close(follower)
            follower = None
            out = process.stdout.read()
            process.stdout.close()
            err = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:  # the terminal closes with the program
                    break
                if not chunk:
                    break
                err += chunk
            self.assertEqual(process.wait(timeout=60), 0)
        finally:
            os.close(leader)
            if follower is not None:
                os.close(follower)
        other = change_line(b"lib/other/windows_style.asf", "windows_style.wma") + b"\n"
        self.assertEqual(out, other + self.expected_stdout().replace(other, b""))
        # The first result always draws the line: files done against files
        # found, "found so far" while the walk goes on (the rate comes only
        # after half a second); what stays on the screen is what a run
        # without a terminal prints: every drawing was wiped.
        self.assertRegex(err, rb"tarnwick-fold: 1/\d+ files( \(found so far\))?(, \d+ files/s)?\r")
        # lib/other first, then the rest of lib in walk order.
        walk = self.expected_stderr("changed", len(CHANGED_ORDER)).decode().split("\n")[:-1]
        first = [line.decode() for line in PASSED_OVER] + \
            [line for line in walk if "lib/other/windows_style.asf" in line]
        self.assertEqual(screen(err), first + [line for line in walk if line not in first])


if __name__ == "__main__":
    unittest.main()
