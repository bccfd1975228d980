"""The MP4 editor on real files made at test time by ffmpeg (AAC, with and
without +faststart), mutagen (with and without padding) and kid3-cli, and on
two made from them (the free atom after moov taken out, and 64-bit chunk
offsets), so that every save path meets real files. Afterwards mutagen,
ffprobe and kid3-cli read the folded title, album and album artist, every
other tag is unchanged, the audio decodes to the same samples, the size is
unchanged wherever the file had room, and no byte outside the one written
span changed."""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from mutagen.mp4 import MP4

DRIVER = os.environ.get("TARNWICK_MP4_DRIVER", "")
TIMEOUT = 60

TITLE = "ＴＩＴＬＥ　Ｏｎｅ"
ALBUM = "ＡＬＢＵＭ　２０２６"
ALBUM_ARTIST = "ＴＨＥ　ＢＡＮＤ"
ARTIST = "ＡＲＴＩＳＴ"  # not folded by default
SHORT = "Ｔ"             # two bytes freed: too few for a new free atom


def fold(text):
    return "".join(chr(ord(c) - 0xFEE0) if 0xFF01 <= ord(c) <= 0xFF5D else
                   " " if c == "\u3000" else c for c in text)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, check=True, timeout=TIMEOUT)


def ffmpeg_file(path, tags, faststart=False, seconds=2):
    cmd = ["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
           "sine=frequency=440:duration=%g" % seconds, "-c:a", "aac", "-b:a", "64k"]
    for key, value in tags.items():
        cmd += ["-metadata", "%s=%s" % (key, value)]
    if faststart:
        cmd += ["-movflags", "+faststart"]
    run(*cmd, "-y", path)


def atoms(data, start, end):
    """(type, offset, size, header) of each atom in data[start:end]."""
    out = []
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        header = 8
        if size == 1:
            size, header = struct.unpack(">Q", data[start + 8:start + 16])[0], 16
        elif size == 0:
            size = end - start
        out.append((kind, start, size, header))
        start += size
    return out


def find(data, path):
    """The atom at that path of types from the top, e.g. [b'moov', b'trak']."""
    start, end, found = 0, len(data), None
    for kind in path:
        found = next(a for a in atoms(data, start, end) if a[0] == kind)
        start, end = found[1] + found[3], found[1] + found[2]
    return found


def chunk_table(data):
    stbl = find(data, [b"moov", b"trak", b"mdia", b"minf", b"stbl"])
    return next(a for a in atoms(data, stbl[1] + 8, stbl[1] + stbl[2]) if a[0] in (b"stco", b"co64"))


def without_free_after_moov(src, dest):
    """The +faststart file with its free atom after moov taken out and the
    chunk offsets moved back over it."""
    data = bytearray(read(src))
    moov = find(data, [b"moov"])
    after = moov[1] + moov[2]
    kind, _, size, _ = atoms(data, after, len(data))[0]
    assert kind == b"free", kind
    del data[after:after + size]
    table = chunk_table(data)
    count = struct.unpack(">I", data[table[1] + 12:table[1] + 16])[0]
    for i in range(count):
        at = table[1] + 16 + 4 * i
        data[at:at + 4] = struct.pack(">I", struct.unpack(">I", data[at:at + 4])[0] - size)
    with open(dest, "wb") as f:
        f.write(data)


def with_co64(src, dest):
    """The file (moov first, no room) with 64-bit chunk offsets: stco becomes
    co64, every atom around it grows, and the offsets move by the growth."""
    data = bytearray(read(src))
    table = chunk_table(data)
    count = struct.unpack(">I", data[table[1] + 12:table[1] + 16])[0]
    growth = 4 * count
    offsets = struct.unpack(">%dI" % count, data[table[1] + 16:table[1] + 16 + 4 * count])
    body = data[table[1] + 8:table[1] + 16] + b"".join(struct.pack(">Q", o + growth) for o in offsets)
    new = struct.pack(">I", len(body) + 8) + b"co64" + body
    for path in ([b"moov"], [b"moov", b"trak"], [b"moov", b"trak", b"mdia"],
                 [b"moov", b"trak", b"mdia", b"minf"], [b"moov", b"trak", b"mdia", b"minf", b"stbl"]):
        at = find(data, path)[1]
        data[at:at + 4] = struct.pack(">I", struct.unpack(">I", data[at:at + 4])[0] + growth)
    data[table[1]:table[1] + table[2]] = new
    with open(dest, "wb") as f:
        f.write(data)


def mutagen_file(path, faststart=False, padding=None, seconds=2):
    ffmpeg_file(path, {}, faststart, seconds)
    tags = MP4(path)
    tags["\xa9nam"] = [TITLE]
    tags["\xa9alb"] = [ALBUM, "ｓｅｃｏｎｄ　ｖａｌｕｅ"]
    tags["aART"] = [ALBUM_ARTIST]
    tags["\xa9ART"] = [ARTIST]
    tags["\xa9cmt"] = ["ｃｏｍｍｅｎｔ"]
    tags["trkn"] = [(3, 12)]
    if padding is None:
        tags.save()
    else:
        tags.save(padding=lambda info: padding)


def kid3_file(path, seconds=2):
    ffmpeg_file(path, {}, seconds=seconds)
    run("kid3-cli", "-c", "set title '%s'" % TITLE, "-c", "set album '%s'" % ALBUM,
        "-c", "set albumartist '%s'" % ALBUM_ARTIST, "-c", "set artist '%s'" % ARTIST,
        "-c", "set comment 'ｃｏｍｍｅｎｔ'", path)


FULL_TAGS = {"title": TITLE, "album": ALBUM, "album_artist": ALBUM_ARTIST, "artist": ARTIST,
             "comment": "ｃｏｍｍｅｎｔ"}

# name: (how to make it, the save it takes, whether the size stays)
CASES = {
    "ffmpeg": (lambda p: ffmpeg_file(p, FULL_TAGS), "in-place", True),
    "ffmpeg_faststart": (lambda p: ffmpeg_file(p, FULL_TAGS, True), "in-place", True),
    "ffmpeg_short": (lambda p: ffmpeg_file(p, {"title": SHORT}), "rewrite", False),
    "ffmpeg_faststart_short": (lambda p: ffmpeg_file(p, {"title": SHORT}, True), "in-place", True),
    "ffmpeg_faststart_short_no_free": (None, "rewrite", False),
    "ffmpeg_faststart_short_co64": (None, "rewrite", False),
    "mutagen_padding": (lambda p: mutagen_file(p), "in-place", True),
    "mutagen_no_padding": (lambda p: mutagen_file(p, padding=0), "in-place", True),
    "mutagen_faststart_padding": (lambda p: mutagen_file(p, faststart=True), "in-place", True),
    "kid3": (kid3_file, "in-place", True),
}


def make_fixtures(folder):
    for name, (make, _, _) in CASES.items():
        if make:
            make(os.path.join(folder, name + ".m4a"))
    short = os.path.join(folder, "ffmpeg_faststart_short.m4a")
    no_free = os.path.join(folder, "ffmpeg_faststart_short_no_free.m4a")
    without_free_after_moov(short, no_free)
    with_co64(no_free, os.path.join(folder, "ffmpeg_faststart_short_co64.m4a"))


def mutagen_tags(path):
    return {key: [str(v) for v in values] for key, values in MP4(path).tags.items()}


def probe_tags(path):
    out = run("ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json", path).stdout
    return json.loads(out)["format"].get("tags", {})


def kid3_tags(path):
    keys = ["title", "album", "albumartist", "artist", "comment"]
    cmd = ["kid3-cli"]
    for key in keys:
        cmd += ["-c", "get " + key]
    return dict(zip(keys, run(*cmd, path).stdout.decode().split("\n")))


def decoded_md5(path):
    return run("ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-").stdout


def driver(*args):
    done = subprocess.run([DRIVER, *args], capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode().strip().split("\t")


FOLDED_ITEMS = ("\xa9nam", "\xa9alb", "aART")
FOLDED_PROBE = ("title", "album", "album_artist")
FOLDED_KID3 = ("title", "album", "albumartist")


class RealM4aTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not os.access(DRIVER, os.X_OK):
            raise AssertionError("TARNWICK_MP4_DRIVER is not a program: %r" % DRIVER)
        cls.fixtures = tempfile.mkdtemp(prefix="tarnwick-m4a-")
        make_fixtures(cls.fixtures)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.fixtures, True)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-m4a-case-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def check_case(self, name):
        _, kind, keeps_size = CASES[name]
        original = os.path.join(self.fixtures, name + ".m4a")
        path = os.path.join(self.tmp, name + ".m4a")
        shutil.copyfile(original, path)

        code, plan = driver("--dry-run", path)
        self.assertEqual((code, plan[1]), (0, kind), plan)
        self.assertEqual(read(path), read(original), "a dry run wrote")
        code, saved = driver(path)
        self.assertEqual((code, saved[1:]), (0, [kind, "0x00000000"]), saved)

        # Other readers see the fold, and nothing else changed.
        before, after = mutagen_tags(original), mutagen_tags(path)
        for key in before:
            want = [fold(v) for v in before[key]] if key in FOLDED_ITEMS else before[key]
            self.assertEqual(after.get(key), want, key)
        self.assertEqual(set(after), set(before))
        before, after = probe_tags(original), probe_tags(path)
        for key in before:
            self.assertEqual(after.get(key), fold(before[key]) if key in FOLDED_PROBE else before[key], key)
        before, after = kid3_tags(original), kid3_tags(path)
        for key in before:
            self.assertEqual(after[key], fold(before[key]) if key in FOLDED_KID3 else before[key], key)
        self.assertEqual(decoded_md5(path), decoded_md5(original))

        old, new = read(original), read(path)
        if keeps_size:
            self.assertEqual(len(new), len(old))
            offset, length = int(plan[2]), int(plan[3])
            changed = [i for i in range(len(old)) if old[i] != new[i]]
            self.assertTrue(changed)
            self.assertGreaterEqual(changed[0], offset)
            self.assertLess(changed[-1], offset + length)
            # The media data is where it was, byte for byte.
            mdat = find(old, [b"mdat"])
            self.assertEqual(old[mdat[1]:mdat[1] + mdat[2]], new[mdat[1]:mdat[1] + mdat[2]])
        else:
            self.assertLess(len(new), len(old))
        self.assertEqual(os.listdir(self.tmp), [name + ".m4a"])
        # A second fold finds nothing to do.
        code, again = driver(path)
        self.assertEqual((code, again[1]), (0, "nothing"), again)


def add_case(name):
    setattr(RealM4aTest, "test_" + name, lambda self: self.check_case(name))


for case in CASES:
    add_case(case)


if __name__ == "__main__":
    unittest.main()
