"""Runs the Windows program under Wine on a virtual X display.

Each test gets its own Xvfb display. The Wine prefix is the one that
make_prefix.py made in the build tree; tests that use it take turns (ctest's
RESOURCE_LOCK), and each one ends with `wineserver -k` for that prefix only."""

import os
import subprocess
import sys

WINE_ENV = {
    "WINEDLLOVERRIDES": "mscoree,mshtml=",  # no install dialog for Mono or Gecko
    "WINEDEBUG": "-all",
    "LC_ALL": "C.UTF-8",                   # else Japanese file names arrive mangled
}


# The XDND drop client (tests/e2e).
XDND_DROP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "xdnd_drop.py")


def windows_path(path):
    """The Z:\\ path under which Wine shows a Linux path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_environment(prefix, display=None):
    env = dict(os.environ)
    env.update(WINE_ENV)
    env["WINEPREFIX"] = prefix
    if display is not None:
        env["DISPLAY"] = display
    return env


def kill_wineserver(prefix):
    subprocess.run(["wineserver", "-k"], env=wine_environment(prefix),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


class VirtualDisplay:
    """An Xvfb server on a display number of its own choosing."""

    def __init__(self, size="1024x768x24"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class WineSession:
    """Xvfb plus the test prefix; start programs, find their window, press keys."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.display = VirtualDisplay()
        self.env = wine_environment(prefix, self.display.name)

    def close(self):
        kill_wineserver(self.prefix)
        self.display.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self, exe, *args):
        return subprocess.Popen(["wine", exe, *args], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def xdotool(self, *args, timeout=30):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        return result.stdout.split()

    def find_window(self, title="Tarnwick", timeout=30):
        """The visible top-level window with this exact title."""
        ids = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % title,
                           timeout=timeout)
        if not ids:
            raise RuntimeError("no window named %r" % title)
        return ids[-1]

    def press(self, window, key):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", key)

    def drop(self, window, paths):
        """A real XDND drop of the files onto the window, by the drop client
        of the end-to-end tests."""
        done = subprocess.run([sys.executable, XDND_DROP, "--window", window, *paths],
                              env=self.env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("the drop failed (%d): %s" % (done.returncode, done.stderr))

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True,
                       timeout=30)

    @staticmethod
    def wait(process, timeout=30):
        """The exit code; the process is killed if it outlives the timeout."""
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise
        return process.returncode
