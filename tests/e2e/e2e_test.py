"""The real program on a virtual X display (Xvfb): started with a path or
given files by a real XDND drop from another X client, driven by keys through
xdotool, its files then read back with mutagen."""

import os
import shutil
import subprocess
import re
import sys
import time
import unittest

from mutagen.asf import ASF

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ["TARNWICK_BINARY"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
SCRATCH = os.environ["TARNWICK_E2E_SCRATCH"]
ARTIFACTS = os.environ["TARNWICK_E2E_ARTIFACTS"]
ICON_PNGS = os.environ["TARNWICK_ICON_PNG_DIR"]
ICON_SIZES = [int(n) for n in os.environ["TARNWICK_ICON_SIZES"].split(";")]

FOLDED = {"Title": "TITLE One", "WM/AlbumTitle": "ALBUM 2024", "WM/AlbumArtist": "THE BAND"}


def tags(path):
    found = ASF(path).tags
    return {name: str(found[name][0].value) for name in FOLDED if name in found}


class VirtualDisplay:
    """An Xvfb of its own; the server picks a free display number."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, *command, **kwargs):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, **kwargs)

    def close(self):
        self.server.terminate()
        self.server.wait(10)


class ProgramOnXvfb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.dir = os.path.join(SCRATCH, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def fixture(self, name, as_name=None):
        target = os.path.join(self.dir, as_name or name)
        shutil.copyfile(os.path.join(REAL_FILES, name), target)
        return target

    def start(self, *arguments):
        """Starts the program and returns its window, once it shows (a loaded
        two-core machine running the sanitizer build can take a while)."""
        self.program = subprocess.Popen([BINARY, *arguments], env=self.display.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = self.display.run("timeout", "60", "xdotool", "search", "--sync", "--onlyvisible",
                                 "--name", "^Tarnwick$")
        self.assertEqual(found.returncode, 0, "the dialog did not show")
        return found.stdout.split()[0]

    def press(self, window, key):
        # With no window manager, keys go to the focused window.
        self.display.run("xdotool", "windowfocus", "--sync", window, check=True)
        self.display.run("xdotool", "key", key, check=True)

    def exit_code(self):
        return self.program.wait(20)

    def drop(self, window, *files, uris=False):
        command = [sys.executable, os.path.join(HERE, "xdnd_drop.py"), "--window", window]
        return self.display.run(*command, *(["--uris"] if uris else []), *files, timeout=30)

    def test_enter_folds_the_file_named_on_the_command_line(self):
        path = self.fixture("ffmpeg_fullwidth.wma")
        window = self.start(path)
        self.press(window, "Return")
        self.assertEqual(self.exit_code(), 0)
        self.assertEqual(tags(path), FOLDED)

    def test_escape_leaves_the_file_byte_identical(self):
        path = self.fixture("ffmpeg_fullwidth.wma")
        os.utime(path, (1_000_000_000, 1_000_000_000))
        with open(path, "rb") as f:
            before = f.read()
        window = self.start(path)
        self.press(window, "Escape")
        self.assertEqual(self.exit_code(), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.stat(path).st_mtime, 1_000_000_000)

    def test_xdnd_drop_of_files_then_enter_folds_them_all(self):
        japanese = self.fixture("日本語の曲　ファイル.wma")
        blanks = self.fixture("name with blanks.wma")
        percent = self.fixture("ffmpeg_fullwidth.wma", "literal %41.wma")  # must not become "A"
        window = self.start()
        refused = self.drop(window, "https://example.com/song.wma", uris=True)
        self.assertEqual(refused.returncode, 1, refused.stderr)
        dropped = self.drop(window, japanese, blanks)
        self.assertEqual(dropped.returncode, 0, dropped.stderr)
        dropped = self.drop(window, percent)
        self.assertEqual(dropped.returncode, 0, dropped.stderr)
        self.press(window, "Return")
        self.assertEqual(self.exit_code(), 0)
        for path in (japanese, blanks, percent):
            self.assertEqual(tags(path), FOLDED, path)

    def test_a_refused_drop_never_keeps_the_next_drop_of_files_out(self):
        # A web link dragged onto the window is refused; each drop of files
        # after one is still taken, again and again.
        paths = [self.fixture("ffmpeg_fullwidth.wma", "song %d.wma" % n) for n in range(3)]
        window = self.start()
        for path in paths:
            refused = self.drop(window, "https://example.com/song.wma", uris=True)
            self.assertEqual(refused.returncode, 1, refused.stderr)
            dropped = self.drop(window, path)
            self.assertEqual(dropped.returncode, 0, dropped.stderr)
        self.press(window, "Return")
        self.assertEqual(self.exit_code(), 0)
        for path in paths:
            self.assertEqual(tags(path), FOLDED, path)

    def test_screenshot_of_the_open_dialog(self):
        path = self.fixture("日本語の曲　ファイル.wma")
        window = self.start(path)
        os.makedirs(ARTIFACTS, exist_ok=True)
        shot = os.path.join(ARTIFACTS, "dialog.png")
        if os.path.exists(shot):
            os.remove(shot)
        # Let the window paint once it has shown.
        self.display.run("xdotool", "windowfocus", "--sync", window, check=True)
        time.sleep(0.5)
        taken = self.display.run("import", "-window", "root", shot)
        self.assertEqual(taken.returncode, 0, taken.stderr)
        self.assertGreater(os.path.getsize(shot), 1000)
        self.press(window, "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_window_carries_the_programs_icon(self):
        # _NET_WM_ICON holds each rendered size, pixel for pixel the PNG
        # (xprop reads past its default length to list the 256-pixel one).
        window = self.start()
        shown = self.display.run("xprop", "-len", "2000000", "-id", window, "_NET_WM_ICON",
                                 "WM_CLASS")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        listed = [tuple(map(int, size)) for size in
                  re.findall(r"Icon \((\d+) x (\d+)\)", shown.stdout)]
        wanted = sorted(ICON_SIZES)
        self.assertEqual(listed, [(size, size) for size in wanted])
        self.assertIn('WM_CLASS(STRING) = "tarnwick", "tarnwick"', shown.stdout)
        icons = window_icons(self.display.env["DISPLAY"], int(window))
        self.assertEqual(sorted(icons), wanted)
        for size in wanted:
            with self.subTest(size=size):
                png = png_argb(os.path.join(ICON_PNGS, str(size), "tarnwick.png"))
                self.assertEqual(len(icons[size]), len(png))
                # Qt keeps images premultiplied: a colour may come back off
                # by its rounding, never more.
                off = [i for i, (a, b) in enumerate(zip(icons[size], png))
                       if not same_colour(a, b)]
                self.assertEqual(off, [], "pixels differ")
        self.press(window, "Escape")
        self.assertEqual(self.exit_code(), 0)


def window_icons(display_name, window):
    """{size: [ARGB pixel, ...]} from the window's _NET_WM_ICON."""
    from Xlib import display as xdisplay, Xatom
    connection = xdisplay.Display(display_name)
    try:
        atom = connection.intern_atom("_NET_WM_ICON")
        value = connection.create_resource_object("window", window).get_full_property(
            atom, Xatom.CARDINAL).value
    finally:
        connection.close()
    icons, at = {}, 0
    while at + 2 <= len(value):
        width, height = value[at], value[at + 1]
        count = width * height
        icons[width] = [int(p) & 0xFFFFFFFF for p in value[at + 2:at + 2 + count]]
        at += 2 + count
    return icons


def same_colour(a, b):
    """Equal alpha, and colours equal once premultiplied, to within one."""
    alpha = a >> 24
    if alpha != b >> 24:
        return False
    return all(abs(((a >> s) & 255) * alpha // 255 - ((b >> s) & 255) * alpha // 255) <= 1
               for s in (0, 8, 16))


def png_argb(path):
    """The PNG's pixels as ARGB words, decoded by ImageMagick."""
    raw = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], capture_output=True,
                         check=True).stdout
    return [(raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2]
            for i in range(0, len(raw), 4)]


if __name__ == "__main__":
    unittest.main()
