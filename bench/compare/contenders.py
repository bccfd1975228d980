"""The tools compared, each doing the same job on a list of files: fold
"Title", "WM/AlbumTitle" and "WM/AlbumArtist", save only on change."""

import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


class Contender:
    def __init__(self, key, label, command, missing=None):
        self.key, self.label = key, label
        self._command = command
        self.missing = missing  # why it cannot run here, or None

    def command(self, files):
        return self._command(list(files))


def _first_line(cmd):
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, stdin=subprocess.DEVNULL)
        return (out.stdout or out.stderr).splitlines()[0].strip()
    except (OSError, IndexError):
        return "?"


def _program(path):
    return None if os.access(path, os.X_OK) else "not built (%s)" % path


def _tool(name):
    return None if shutil.which(name) else "%s not installed" % name


def all_contenders(build_dir):
    fold = os.path.join(build_dir, "cli", "tarnwick-fold")
    lower = os.path.join(build_dir, "bench", "compare", "lower_bound")
    safe = os.path.join(build_dir, "bench", "compare", "safe_bound")
    taglib = os.path.join(build_dir, "bench", "compare", "taglib_fold")
    driver = os.path.join(build_dir, "tests", "support", "tarnwick-pass-driver")
    qml = os.path.join(HERE, "kid3_fold.qml")
    return [
        Contender("ours", "ours: tarnwick-fold -j 1",
                  lambda f: [fold, "-j", "1", "-q", "--"] + f, _program(fold)),
        Contender("pass", "ours: the batch pass alone",
                  lambda f: [driver] + f, _program(driver)),
        Contender("safe", "safe lower bound",
                  lambda f: [safe] + f, _program(safe)),
        Contender("lower", "raw-I/O lower bound",
                  lambda f: [lower] + f, _program(lower)),
        Contender("taglib", "TagLib (C++)",
                  lambda f: [taglib] + f, _program(taglib)),
        Contender("mutagen", "mutagen script",
                  lambda f: [PYTHON, os.path.join(HERE, "mutagen_fold.py")] + f),
        # kid3-cli is given the folder that holds exactly the files of the run.
        Contender("kid3", "kid3-cli QML script",
                  lambda f: ["kid3-cli", "-c", "execute @qml " + qml, "."], _tool("kid3-cli")),
        Contender("ffmpeg", "ffmpeg -c copy remux",
                  lambda f: [PYTHON, os.path.join(HERE, "ffmpeg_fold.py")] + f,
                  _tool("ffmpeg") or _tool("ffprobe")),
    ]


def versions():
    """One line naming the versions of the outside tools."""
    import mutagen
    taglib = _first_line(["pkg-config", "--modversion", "taglib"])
    kid3 = _first_line(["kid3-cli", "--help"]).split("(")[0].strip()
    ffmpeg = " ".join(_first_line(["ffmpeg", "-version"]).split()[:3])
    return "TagLib %s, mutagen %s, %s, %s" % (taglib, mutagen.version_string, kid3, ffmpeg)
