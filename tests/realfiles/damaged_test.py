"""Damaged, hostile and non-media entries: each is passed over and left byte
for byte as it was, and the run ends promptly. Every variant is cut from a
real file whose values need folding, so an editor that read past the damage
would write."""

import os
import struct
import unittest

import asf_fixtures as fx
from realfile_tools import RealFileCase, mutagen_values, original, run_driver

OLD = (1000000000, 1000000000)
QUICK = 10  # seconds


def source(name):
    with open(original(name), "rb") as f:
        data = f.read()
    return bytearray(data), fx.Header(data)


def patched(name, where, fmt, value):
    """`name` with the field at `where(header)` overwritten."""
    def make():
        data, header = source(name)
        struct.pack_into(fmt, data, where(header), value)
        return bytes(data)
    return make


def truncated(name, where):
    def make():
        data, header = source(name)
        return bytes(data[:where(header)])
    return make


FF = "ffmpeg_fullwidth.wma"
WIN = "windows_style.wma"
MUT = "mutagen_library.wma"


def cd(h):
    return h.child(fx.CONTENT_DESCRIPTION).offset


def ecd(h):
    return h.child(fx.EXTENDED_CONTENT_DESCRIPTION).offset


def ext(h):
    return h.child(fx.HEADER_EXTENSION).offset


def size_field(pick):
    return lambda h: pick(h) + 16


VARIANTS = [
    ("text", lambda: b"Title: \xef\xbc\xb4\xef\xbc\xa9\n" * 40),
    ("empty", lambda: b""),
    ("header guid only", truncated(FF, lambda h: 16)),
    ("cut before the first child", truncated(FF, lambda h: 29)),
    ("cut at the first child", truncated(FF, lambda h: 30)),
    ("cut inside the File Properties", truncated(FF, lambda h: 30 + 50)),
    ("cut inside the Content Description", truncated(FF, lambda h: cd(h) + 40)),
    ("cut inside an ECD value", truncated(FF, lambda h: h.value("WM/AlbumTitle")[3] + 3)),
    ("cut one byte short of the header", truncated(FF, lambda h: h.size - 1)),
    ("header size below 30", patched(FF, lambda h: 16, "<Q", 24)),
    ("header size past the file", patched(FF, lambda h: 16, "<Q", 1 << 20)),
    ("header size 2^64-1", patched(FF, lambda h: 16, "<Q", (1 << 64) - 1)),
    ("first child size 0", patched(FF, size_field(lambda h: 30), "<Q", 0)),
    ("Content Description size 0", patched(FF, size_field(cd), "<Q", 0)),
    ("Content Description size 23", patched(FF, size_field(cd), "<Q", 23)),
    ("ECD size past the header", patched(FF, size_field(ecd), "<Q", 1 << 16)),
    ("ECD size 2^63", patched(FF, size_field(ecd), "<Q", 1 << 63)),
    ("Title length past its object", patched(FF, lambda h: cd(h) + 24, "<H", 0xFFF0)),
    ("ECD count past its object", patched(FF, lambda h: ecd(h) + 24, "<H", 0xFFFF)),
    ("ECD name length past its object", patched(FF, lambda h: ecd(h) + 26, "<H", 0xFFFE)),
    ("ECD value length past its object",
     patched(FF, lambda h: h.value("WM/AlbumTitle")[3] - 2, "<H", 0xFFFE)),
    ("Header Extension data size past its object",
     patched(WIN, lambda h: ext(h) + 42, "<I", 1 << 20)),
    ("Header Extension data size 10", patched(WIN, lambda h: ext(h) + 42, "<I", 10)),
    ("Header Extension child size 0",
     patched(WIN, lambda h: h.ext_child(fx.PADDING).offset + 16, "<Q", 0)),
    ("Header Extension child size past the extension",
     patched(WIN, lambda h: h.ext_child(fx.PADDING).offset + 16, "<Q", 1 << 20)),
    ("Metadata Library count past its object",
     patched(MUT, lambda h: h.ext_child(fx.METADATA_LIBRARY).offset + 24, "<H", 0xFFFF)),
    ("Metadata Library value length past its object",
     patched(MUT, lambda h: h.value("WM/AlbumArtist")[3] - 4 - 30, "<I", 0xFFFFFFF0)),
]


class DamagedInputTest(RealFileCase):
    def test_variants_are_left_unchanged(self):
        for label, make in VARIANTS:
            with self.subTest(label):
                path = os.path.join(self.tmp, label.replace(" ", "_") + ".wma")
                content = make()
                with open(path, "wb") as f:
                    f.write(content)
                os.utime(path, OLD)
                done = run_driver(path, timeout=QUICK)
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), content)
                self.assertEqual(os.stat(path).st_mtime, OLD[1])

    def test_special_entries_and_the_next_file(self):
        folder = os.path.join(self.tmp, "folder.wma")
        os.mkdir(folder)
        fifo = os.path.join(self.tmp, "fifo.wma")
        os.mkfifo(fifo)
        after = self.copy(FF)
        done = run_driver(folder, fifo, "/dev/null", "/dev/zero", after, timeout=QUICK)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.listdir(folder), [])
        self.assertEqual(mutagen_values(after, "Title")[0], fx.fixture(FF).values["Title"][1])


if __name__ == "__main__":
    unittest.main()
