"""The real program with no display at hand: --help and --version are answered
by the start-up, and any other command line reaches the dialog manager, which
says in one line that there is no display, shows no window, touches no file,
and the program ends with 0 as always."""

import os
import shutil
import subprocess
import tempfile
import unittest

BINARY = os.environ["TARNWICK_BINARY"]
VERSION = os.environ["TARNWICK_VERSION"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]

NO_DISPLAY = ("tarnwick: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
              "not set); tarnwick-fold folds files without a window\n")


def no_answer(why):
    return ("tarnwick: no display to open the window on (no display answers at %s); "
            "tarnwick-fold folds files without a window\n" % why)


def silent_x11_display():
    """A display number that no X server on this machine holds."""
    number = 999
    while os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
        number += 1
    return ":%d" % number


def run(*arguments, **environment):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(environment)
    return subprocess.run([BINARY, *arguments], env=env, capture_output=True, text=True,
                          timeout=60, stdin=subprocess.DEVNULL)


class StartupAnswers(unittest.TestCase):
    def test_help(self):
        done = run("--help")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertTrue(done.stdout.startswith("Usage: tarnwick [PATH]\n"), done.stdout)

    def test_version_is_the_projects(self):
        done = run("--version")
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, "tarnwick %s\n" % VERSION, ""))

    def test_help_to_a_full_device_fails(self):
        with open("/dev/full", "w") as full:
            done = subprocess.run([BINARY, "--help"], stdout=full, stderr=subprocess.PIPE,
                                  timeout=60)
        self.assertEqual(done.returncode, 1)


class NoDisplay(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarnwick-startup-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_one_line_no_window_exit_zero(self):
        sample = os.path.join(self.dir, "sample.wma")
        shutil.copyfile(os.path.join(REAL_FILES, "ffmpeg_fullwidth.wma"), sample)
        with open(sample, "rb") as f:
            before = f.read()
        # The other command lines are the command-line entry's, as on Windows.
        cases = {
            "no argument": ([], {}),
            "a file": ([sample], {}),
            "empty variables": ([sample], {"DISPLAY": "", "WAYLAND_DISPLAY": ""}),
            "xcb named": ([sample], {"QT_QPA_PLATFORM": "xcb"}),
            "-h": (["-h"], {}),
            "--help and a file": (["--help", sample], {}),
            "--version=": (["--version="], {}),
        }
        for what, (arguments, environment) in cases.items():
            with self.subTest(what):
                done = run(*arguments, **environment)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", NO_DISPLAY))
        with open(sample, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_displays_set_that_do_not_answer(self):
        # Checked before Qt starts: the same line, naming what did not answer;
        # no window, no file made or changed anywhere the program could write.
        sample = os.path.join(self.dir, "sample.wma")
        shutil.copyfile(os.path.join(REAL_FILES, "ffmpeg_fullwidth.wma"), sample)
        os.utime(sample, (1_000_000_000, 1_000_000_000))
        with open(sample, "rb") as f:
            before = f.read()
        home, runtime, work = (os.path.join(self.dir, n) for n in ("home", "runtime", "work"))
        for folder in (home, runtime, work):
            os.mkdir(folder, 0o700)
        x11 = silent_x11_display()
        room = {"HOME": home, "XDG_RUNTIME_DIR": runtime}
        cases = {
            "X11": ({"DISPLAY": x11}, "DISPLAY=" + x11),
            "Wayland socket name": ({"WAYLAND_DISPLAY": "nonexistent"},
                                    "WAYLAND_DISPLAY=nonexistent"),
            "Wayland, no runtime folder": ({"WAYLAND_DISPLAY": "nonexistent",
                                            "XDG_RUNTIME_DIR": None},
                                           "WAYLAND_DISPLAY=nonexistent"),
            "Wayland by absolute path": ({"WAYLAND_DISPLAY": runtime + "/wayland-9"},
                                         "WAYLAND_DISPLAY=" + runtime + "/wayland-9"),
            "both": ({"DISPLAY": x11, "WAYLAND_DISPLAY": "nonexistent"},
                     "DISPLAY=%s or WAYLAND_DISPLAY=nonexistent" % x11),
            "xcb named": ({"DISPLAY": x11, "QT_QPA_PLATFORM": "xcb"}, "DISPLAY=" + x11),
            "wayland named": ({"WAYLAND_DISPLAY": "nonexistent", "QT_QPA_PLATFORM": "wayland"},
                              "WAYLAND_DISPLAY=nonexistent"),
        }
        for what, (environment, why) in cases.items():
            with self.subTest(what):
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
                env.update(room)
                for name, value in environment.items():
                    if value is None:
                        env.pop(name, None)
                    else:
                        env[name] = value
                done = subprocess.run([BINARY, sample], env=env, cwd=work, capture_output=True,
                                      text=True, timeout=60, stdin=subprocess.DEVNULL)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, "", no_answer(why)))
                for folder in (home, runtime, work):
                    self.assertEqual(os.listdir(folder), [], folder)
        with open(sample, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.stat(sample).st_mtime, 1_000_000_000)


if __name__ == "__main__":
    unittest.main()
