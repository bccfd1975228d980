"""The real program in a Wayland session (weston, no X display of its own):
shown by weston's headless backend and its screenshot read back; then on
weston nested in Xvfb, whose seat takes xdotool's keys and pointer, Enter
folds, and a drop from another Wayland client (drag_source.c) lists files."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from mutagen.asf import ASF

BINARY = os.environ["TARNWICK_BINARY"]
DRAG_SOURCE = os.environ["TARNWICK_DRAG_SOURCE"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
SCRATCH = os.environ["TARNWICK_SCRATCH"]
ARTIFACTS = os.environ["TARNWICK_ARTIFACTS"]

FOLDED = {"Title": "TITLE One", "WM/AlbumTitle": "ALBUM 2024", "WM/AlbumArtist": "THE BAND"}
# Qt's window colour and a list box's base, as the dialog paints them.
WINDOW = (239, 239, 239)
WHITE = (255, 255, 255)
MAGENTA = (255, 0, 255)  # the drag source's window


def tags(path):
    found = ASF(path).tags
    return {name: str(found[name][0].value) for name in FOLDED if name in found}


def silent_x11_display():
    number = 999
    while os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
        number += 1
    return ":%d" % number


class Image:
    """An RGB image decoded by ImageMagick."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              text=True, check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", path, "-depth", "8", "RGB:-"], capture_output=True,
                                  check=True).stdout

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.rgb[at:at + 3])

    def box(self, colour, within=None, run=1):
        """(left, top, right, bottom) around every run of at least `run`
        pixels of the colour in a row, or None."""
        left, top, right, bottom = within or (0, 0, self.width, self.height)
        wanted = bytes(colour) * run
        xs, ys = [], []
        for y in range(top, bottom):
            row = self.rgb[3 * (y * self.width + left):3 * (y * self.width + right)]
            first = row.find(wanted)
            while first >= 0 and first % 3:
                first = row.find(wanted, first + 1)
            if first < 0:
                continue
            last = row.rfind(wanted)
            while last % 3:
                last = row.rfind(wanted, 0, last + len(wanted) - 1)
            xs += [left + first // 3, left + (last + len(wanted)) // 3 - 1]
            ys.append(y)
        return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None

    def count(self, test, box):
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right)
                   if test(self.pixel(x, y)))


def dark(pixel):
    return max(pixel) < 128


class Weston:
    """A weston of its own, with its own runtime folder and socket."""

    def __init__(self, backend, *options, env=None):
        self.runtime = tempfile.mkdtemp(prefix="tarnwick-weston-")
        os.chmod(self.runtime, 0o700)
        self.socket = "tarnwick-wayland"
        self.env = dict(env or os.environ, XDG_RUNTIME_DIR=self.runtime)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w+")
        # A plain background and no panel: nothing but the clients' windows
        # to find in a screenshot, and no launcher that a click could start;
        # no animation, so that a window that shows is where it shows.
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            f.write("[shell]\npanel-position=none\nbackground-color=0xff203040\n"
                    "animation=none\nclose-animation=none\nstartup-animation=none\n"
                    "focus-animation=none\n")
        self.server = subprocess.Popen(
            ["weston", "--backend=%s" % backend, "--socket=" + self.socket, "--config=" + config,
             "--idle-time=0", "--width=800", "--height=600", *options],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(os.path.join(self.runtime, self.socket)):
            if self.server.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("weston did not start:\n" + self.text_of_log())
            time.sleep(0.1)

    def text_of_log(self):
        self.log.seek(0)
        return self.log.read()

    def client_env(self, **extra):
        """A Wayland client's environment: this weston, and no X display that answers."""
        env = {k: v for k, v in self.env.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
        env.update(WAYLAND_DISPLAY=self.socket, **extra)
        return env

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self.log.close()
        shutil.rmtree(self.runtime, True)


class Session(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(SCRATCH, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()

    def fixture(self, name, as_name=None):
        target = os.path.join(self.dir, as_name or name)
        shutil.copyfile(os.path.join(REAL_FILES, name), target)
        return target

    def start(self, command, env):
        """Starts a client; what it writes goes to a file in the test's folder."""
        output = tempfile.TemporaryFile("w+", dir=self.dir)
        self.addCleanup(output.close)
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT, text=True)
        process.output = output
        self.processes.append(process)
        return process

    @staticmethod
    def said(process):
        process.output.seek(0)
        return process.output.read()

    def start_program(self, *arguments, **extra):
        return self.start([BINARY, *arguments], self.weston.client_env(**extra))

    def wait_for(self, shoot, found, what):
        """Takes screenshots until found(image) answers; returns its answer."""
        deadline = time.monotonic() + 60
        while True:
            image = shoot()
            answer = image and found(image)
            if answer:
                return image, answer
            self.assertLess(time.monotonic(), deadline, what)
            time.sleep(0.3)


def dialog_box(image):
    """The dialog's window and its list box, once both show: the box around
    the window's colour, and the white inside it."""
    window = image.box(WINDOW, run=50)
    if not window or window[2] - window[0] < 200 or window[3] - window[1] < 200:
        return None
    listbox = image.box(WHITE, window, run=100)
    if not listbox or listbox[2] - listbox[0] < 150 or listbox[3] - listbox[1] < 150:
        return None
    return window, listbox


class Headless(Session):
    """weston's headless backend renders (pixman) into memory; with --debug its
    screenshooter protocol is open to any client."""

    def setUp(self):
        super().setUp()
        self.weston = Weston("headless-backend.so", "--use-pixman", "--debug")
        self.addCleanup(self.weston.close)

    def shoot(self):
        folder = tempfile.mkdtemp(dir=self.dir)
        done = subprocess.run(["weston-screenshooter"], cwd=folder, env=self.weston.client_env(),
                              capture_output=True, text=True, timeout=30)
        shots = [n for n in os.listdir(folder) if n.endswith(".png")]
        if done.returncode or len(shots) != 1:
            return None
        shot = os.path.join(folder, shots[0])
        os.makedirs(ARTIFACTS, exist_ok=True)
        shutil.copyfile(shot, os.path.join(ARTIFACTS, "wayland-dialog.png"))
        return Image(shot)

    def test_dialog_shows_with_the_file_listed(self):
        path = self.fixture("ffmpeg_fullwidth.wma", "日本語の曲　ファイル.wma")
        with open(path, "rb") as f:
            before = f.read()
        # DISPLAY names an X display that does not answer: the program takes
        # Wayland rather than fail on X11.
        program = self.start_program(path, DISPLAY=silent_x11_display())
        image, (window, listbox) = self.wait_for(self.shoot, dialog_box,
                                                 "the dialog did not show on weston")
        self.assertIsNone(program.poll())
        # The label's text above the list box, the listed name inside it, and
        # the desktop around the window.
        label = (window[0], window[1], window[2], listbox[1])
        self.assertGreater(image.count(dark, label), 100)
        self.assertGreater(image.count(dark, listbox), 20)
        self.assertLess(image.count(lambda p: p == WINDOW, (0, 0, image.width, image.height)),
                        image.width * image.height // 2)
        # The headless seat has no keyboard: the window is closed by its client going away.
        program.terminate()
        program.wait(20)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), before)


class VirtualDisplay:
    """An Xvfb of its own for weston's X11 backend to show its output in."""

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

    def run(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)

    def close(self):
        self.server.terminate()
        self.server.wait(10)


class Nested(Session):
    """weston's X11 backend on Xvfb: its output is an 800x600 X window at the
    top-left of a larger screen, so X pointer positions inside it are weston's,
    and the keys and buttons that xdotool sends reach the Wayland client under
    the pointer or with the keyboard focus."""

    def setUp(self):
        super().setUp()
        self.x = VirtualDisplay()
        self.addCleanup(self.x.close)
        self.weston = Weston("x11-backend.so", "--use-pixman", env=self.x.env)
        self.addCleanup(self.weston.close)
        # Its output window, the only child of the root (xdotool's search
        # does not find it by name).
        deadline = time.monotonic() + 30
        while True:
            tree = self.x.run("xwininfo", "-root", "-children").stdout
            windows = [line.split()[0] for line in tree.splitlines()
                       if '"Weston Compositor' in line]
            if windows:
                break
            self.assertLess(time.monotonic(), deadline, self.weston.text_of_log())
            time.sleep(0.2)
        self.xdotool("windowfocus", "--sync", windows[0])
        # weston takes the pointer's moves once the pointer has entered its
        # window; it starts inside it, so it goes out and back in.
        self.xdotool("mousemove", "1000", "700")
        self.xdotool("mousemove", "400", "300")

    def xdotool(self, *arguments):
        done = self.x.run("xdotool", *arguments)
        self.assertEqual(done.returncode, 0, done.stderr)

    def shoot(self):
        # The last screenshot stays in the test's folder, to see what a failure saw.
        shot = os.path.join(self.dir, "screen.png")
        done = self.x.run("import", "-window", "root", shot)
        return Image(shot) if done.returncode == 0 else None

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y))
        self.xdotool("click", "1")

    def show_program(self, *arguments):
        program = self.start_program(*arguments, DISPLAY=silent_x11_display())
        _, (window, listbox) = self.wait_for(self.shoot, dialog_box,
                                             "the dialog did not show on weston")
        return program, window, listbox

    def press_return(self, window, listbox):
        # A click in the list box gives the dialog the keyboard focus; Return
        # once its title shows it active (dark text, grey while inactive).
        title = (window[0] + 40, window[1], window[2] - 80, window[1] + 25)
        deadline = time.monotonic() + 60
        while True:
            self.click((listbox[0] + listbox[2]) // 2, listbox[3] - 10)
            time.sleep(0.3)
            image = self.shoot()
            if image and image.count(lambda p: max(p) < 80, title) > 20:
                break
            self.assertLess(time.monotonic(), deadline, "the dialog did not become active")
        self.xdotool("key", "Return")

    def test_enter_folds_the_file_named_on_the_command_line(self):
        path = self.fixture("ffmpeg_fullwidth.wma")
        program, window, listbox = self.show_program(path)
        self.press_return(window, listbox)
        self.assertEqual(program.wait(30), 0, self.said(program))
        self.assertEqual(tags(path), FOLDED)

    def enter(self, x, y):
        """Moves the pointer to x, y from outside weston's window: weston may
        miss a move inside the window until the pointer enters it anew."""
        self.xdotool("mousemove", "1000", "700")
        self.xdotool("mousemove", str(x), str(y))

    def until(self, process, line, act, seconds=30):
        """Does act(n) for n = 0, 1, ... until process has said line; False
        if it has not within the seconds given."""
        deadline = time.monotonic() + seconds
        n = 0
        while line not in self.said(process):
            if time.monotonic() > deadline:
                return False
            act(n)
            n += 1
            time.sleep(0.2)
        return True

    def show_source(self, uris):
        """Starts the drag source and returns it with where it is, once it
        has the pointer. On weston 10's X11 backend a new window now and then
        never gets the pointer's focus (the source is never told the pointer
        entered, whatever the moves); such a source is closed and another
        started, three times at most."""
        for _ in range(3):
            source = self.start([DRAG_SOURCE, *uris], self.weston.client_env())
            _, box = self.wait_for(self.shoot, lambda i: i.box(MAGENTA, run=100),
                                   "the drag source did not show")
            middle = ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
            if self.until(source, "pointer in",
                          lambda n: self.enter(middle[0] + n % 2, middle[1]), seconds=5):
                return source, box, middle
            print("wayland_test: a drag source never got the pointer; another is started",
                  file=sys.stderr)
            source.kill()
            source.wait()
            self.wait_for(self.shoot, lambda i: not i.box(MAGENTA, run=100),
                          "the drag source did not close")
        self.fail("no drag source got the pointer: " + self.said(source))

    def drag(self, *uris):
        """Shows the drag source, drags from its middle onto the dialog's list
        box and drops there; returns the source's exit status and what it said."""
        source, source_box, begin = self.show_source(uris)
        # A point of the list box that the source, raised by the press, does not cover.
        left, top, right, bottom = self.listbox
        inside = lambda p, b: b[0] - 5 <= p[0] < b[2] + 5 and b[1] - 5 <= p[1] < b[3] + 5
        end = next(p for p in ((left + (right - left) * i // 4, top + (bottom - top) * j // 4)
                               for j in (2, 1, 3) for i in (2, 1, 3))
                   if not inside(p, source_box))
        # The moves only once the drag has started, as the source says.
        self.assertTrue(self.until(source, "drag started",
                                   lambda n: n == 0 and self.xdotool("mousedown", "1")),
                        self.said(source))
        steps = 8
        for n in range(1, steps + 1):
            self.xdotool("mousemove", str(begin[0] + (end[0] - begin[0]) * n // steps),
                         str(begin[1] + (end[1] - begin[1]) * n // steps))
            time.sleep(0.1)
        time.sleep(0.3)
        self.xdotool("mouseup", "1")
        try:
            status = source.wait(30)
        except subprocess.TimeoutExpired:
            source.kill()
            source.wait()
            raise AssertionError("the drag did not end: " + self.said(source))
        return status, self.said(source)

    def test_drop_of_files_then_enter_folds_them_all(self):
        from pathlib import Path
        japanese = self.fixture("日本語の曲　ファイル.wma")
        blanks = self.fixture("name with blanks.wma")
        percent = self.fixture("ffmpeg_fullwidth.wma", "literal %41.wma")
        program, window, self.listbox = self.show_program()
        status, said = self.drag("https://example.com/song.wma")
        self.assertEqual(status, 1, said)  # refused: not a local file
        status, said = self.drag(Path(japanese).as_uri(), Path(blanks).as_uri())
        self.assertEqual(status, 0, said)
        status, said = self.drag(Path(percent).as_uri())
        self.assertEqual(status, 0, said)
        self.press_return(window, self.listbox)
        self.assertEqual(program.wait(30), 0, self.said(program))
        for path in (japanese, blanks, percent):
            self.assertEqual(tags(path), FOLDED, path)


if __name__ == "__main__":
    unittest.main()
