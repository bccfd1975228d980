"""What the real-file tests share: where things are, copies of the fixture
set, the tools under test, and the independent readers (mutagen, ffprobe,
TagLib through kid3-cli, ffmpeg, cmp)."""

import ctypes
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from mutagen.asf import ASF

import asf_fixtures

REAL_FILES = os.environ.get("TARNWICK_REAL_FILES", "")
DRIVER = os.environ.get("TARNWICK_PASS_DRIVER", "")
ATTR_TOOL = os.environ.get("TARNWICK_ATTR_TOOL", "")
TIMEOUT = 30  # seconds; a hang fails the test instead of stalling the run


class RealFileCase(unittest.TestCase):
    """A test with its own scratch folder; fixtures are copied into it, never
    changed where the shared set keeps them."""

    def setUp(self):
        if not os.path.isdir(REAL_FILES):
            self.fail("TARNWICK_REAL_FILES is not a folder: %r" % REAL_FILES)
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-realfiles-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def copy(self, name, as_name=None):
        dest = os.path.join(self.tmp, as_name or name)
        shutil.copyfile(os.path.join(REAL_FILES, name), dest)
        return dest


def original(name):
    return os.path.join(REAL_FILES, name)


def run_driver(*paths, timeout=TIMEOUT):
    return subprocess.run([DRIVER, *paths], capture_output=True, timeout=timeout)


def run_attr(*args):
    return subprocess.run([ATTR_TOOL, *args], capture_output=True, timeout=TIMEOUT)


def editor_value(path, name):
    """The value as our editor reads it: (type, bytes), or None on failure."""
    done = run_attr("get", path, name)
    if done.returncode != 0:
        return None
    fields = dict(item.split("=", 1) for item in done.stdout.decode().split())
    return int(fields["type"]), bytes.fromhex(fields["hex"])


def mutagen_values(path, name):
    """Every value of that name as mutagen reads it, CD first, then ECD, then
    the Header Extension's objects."""
    return [v.value for v in ASF(path).tags.get(name, [])]


TAGLIB_KEYS = {"Title": "title", "WM/AlbumTitle": "album", "WM/AlbumArtist": "albumartist"}


def taglib_values(path, names):
    """The values as TagLib reads them (through kid3-cli), by attribute name."""
    cmd = ["kid3-cli"]
    for name in names:
        cmd += ["-c", "get " + TAGLIB_KEYS[name]]
    out = subprocess.run(cmd + [path], capture_output=True, check=True, timeout=TIMEOUT).stdout
    return dict(zip(names, out.decode().split("\n")))


def probe(path):
    """ffprobe's container tags and duration in seconds."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration:format_tags",
                          "-of", "json", path], capture_output=True, check=True,
                         timeout=TIMEOUT).stdout
    fmt = json.loads(out)["format"]
    return fmt.get("tags", {}), float(fmt["duration"])


def decoded_md5(path, stream):
    """The MD5 of the decoded samples (stream "a") or frames ("v")."""
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:" + stream,
                          "-f", "md5", "-"], capture_output=True, check=True,
                         timeout=TIMEOUT).stdout
    return out.decode().strip()


def differing_offsets(a, b):
    """Zero-based offsets at which two files of equal length differ (cmp -l)."""
    done = subprocess.run(["cmp", "-l", a, b], capture_output=True, timeout=TIMEOUT)
    if done.returncode not in (0, 1) or done.stderr:
        raise AssertionError("cmp: %s" % done.stderr.decode())
    return {int(line.split()[0]) - 1 for line in done.stdout.decode().splitlines()}


def expected_offsets(path, fixture):
    """The offsets that folding `fixture`'s values changes in the file at
    `path`, and the number of UTF-16 units that change."""
    header = asf_fixtures.read_header(path)
    offsets, units = set(), 0
    for name, (before, after) in fixture.values.items():
        found = header.value(name)
        assert found and found[2] == asf_fixtures.STRING, name
        _, _, _, start, length = found
        old = header.data[start:start + length]
        assert old == asf_fixtures._u16(before), name
        new = asf_fixtures._u16(after)
        assert len(new) == length, name
        offsets |= {start + i for i in range(length) if old[i] != new[i]}
        units += sum(1 for x, y in zip(before, after) if x != y)
    return offsets, units


class WriteWatch:
    """Counts what happens to the files of one folder (inotify): writes,
    closes after writing, and renames into the folder."""

    IN_MODIFY, IN_ATTRIB, IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE = 0x2, 0x4, 0x8, 0x80, 0x100

    def __init__(self, folder):
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        mask = (self.IN_MODIFY | self.IN_ATTRIB | self.IN_CLOSE_WRITE | self.IN_MOVED_TO |
                self.IN_CREATE)
        if self._libc.inotify_add_watch(self._fd, os.fsencode(folder), mask) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        self._events = []

    def close(self):
        os.close(self._fd)

    def events(self):
        """Every (mask, name) seen so far."""
        while True:
            try:
                buf = os.read(self._fd, 65536)
            except BlockingIOError:
                break
            pos = 0
            while pos < len(buf):
                _wd, mask, _cookie, length = struct.unpack_from("iIII", buf, pos)
                name = buf[pos + 16:pos + 16 + length].rstrip(b"\0")
                self._events.append((mask, os.fsdecode(name)))
                pos += 16 + length
        return list(self._events)

    def saves(self, name):
        """How often `name` was written and closed, or replaced by a rename."""
        return sum(1 for mask, n in self.events()
                   if n == name and mask & (self.IN_CLOSE_WRITE | self.IN_MOVED_TO))

    def touched(self, name):
        """Any write, rename or attribute change of `name`."""
        return [mask for mask, n in self.events() if n == name]
