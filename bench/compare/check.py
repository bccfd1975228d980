"""Checks a contender's output before it is timed, with readers that are not
the contender: mutagen, and the fixtures' own header parser (which finds a name
the way our editor does: Content Description, then Extended Content
Description, then Metadata Library). A contender whose values are wrong in any
file has failed. The check also counts what else the contender did: moved or
changed the media data after the header, wrote files that needed nothing,
replaced files, or changed other tags.
"""

import hashlib
import os
import shutil

import corpus  # noqa: F401  (puts the fixtures module on the path)
import asf_fixtures
from mutagen.asf import ASF

OLD_TIME_NS = 978307200 * 10**9  # 2001-01-01: every fresh copy gets this mtime


class FileState:
    """What a file looks like on disk."""

    def __init__(self, path):
        st = os.stat(path)
        self.inode, self.size, self.mtime_ns = st.st_ino, st.st_size, st.st_mtime_ns
        header = asf_fixtures.read_header(path)
        self.header_size = header.size
        whole, media = hashlib.sha1(), hashlib.sha1()
        with open(path, "rb") as f:
            whole.update(f.read(header.size))
            while True:
                block = f.read(1 << 20)
                if not block:
                    break
                whole.update(block)
                media.update(block)
        self.hash, self.media_hash = whole.digest(), media.digest()
        self.header = header
        self.tags = {k: [_show(v) for v in vs] for k, vs in (ASF(path).tags or {}).items()}


def _show(attr):
    value = attr.value
    return value.hex() if isinstance(value, bytes) else str(value)


def header_value(header, name):
    """The first value of that name as text, as the editor finds it, or None."""
    found = header.value(name)
    if not found or found[2] != asf_fixtures.STRING:
        return None
    _, _, _, offset, length = found
    raw = header.data[offset:offset + length]
    return raw.decode("utf-16-le", errors="replace").rstrip("\x00")


class Outcome:
    def __init__(self):
        self.checked = 0
        self.wrong = []  # (file, what)
        self.unreadable = []
        self.media_moved = 0
        self.media_changed = 0
        self.clean_written = 0
        self.replaced = 0
        self.size_changed = 0
        self.other_tags_changed = 0
        self.other_tag_names = set()
        self.hashes = {}  # file -> sha1 of the result

    @property
    def ok(self):
        return not self.wrong and not self.unreadable


def fresh_copy(source_dir, names, dest_dir):
    """Copies the named files into an empty dest_dir with an old mtime.
    Returns each copy's inode number."""
    if os.path.isdir(dest_dir):
        shutil.rmtree(dest_dir)
    os.makedirs(dest_dir)
    inodes = {}
    for name in names:
        dest = os.path.join(dest_dir, name)
        shutil.copyfile(os.path.join(source_dir, name), dest)
        os.utime(dest, ns=(OLD_TIME_NS, OLD_TIME_NS))
        inodes[name] = os.stat(dest).st_ino
    return inodes


def verify(entries, pristine, inodes, work_dir):
    """Compares each file in work_dir with its pristine state (and the inode
    of its fresh copy) and with the values the manifest expects after the
    fold."""
    out = Outcome()
    folded_names = set(asf_fixtures.FOLDED)
    for entry in entries:
        name = entry["file"]
        path = os.path.join(work_dir, name)
        before = pristine[name]
        out.checked += 1
        try:
            after = FileState(path)
        except Exception as e:  # the tool left something no reader accepts
            out.unreadable.append((name, "%s: %s" % (type(e).__name__, e)))
            continue
        for attr, (_, expected) in entry["values"].items():
            by_mutagen = after.tags.get(attr)
            by_header = header_value(after.header, attr)
            if by_mutagen != [expected]:
                out.wrong.append((name, "%s read by mutagen as %r, expected %r"
                                  % (attr, by_mutagen, expected)))
            elif by_header != expected:
                out.wrong.append((name, "%s found first as %r, expected %r"
                                  % (attr, by_header, expected)))
        out.hashes[name] = after.hash
        out.media_moved += after.header_size != before.header_size
        out.media_changed += after.media_hash != before.media_hash
        out.replaced += after.inode != inodes[name]
        out.size_changed += after.size != before.size
        if not entry["needs_fold"]:
            out.clean_written += (after.mtime_ns != OLD_TIME_NS or after.hash != before.hash)
        others_before = {k: v for k, v in before.tags.items() if k not in folded_names}
        others_after = {k: v for k, v in after.tags.items() if k not in folded_names}
        if others_before != others_after:
            out.other_tags_changed += 1
            for k in set(others_before) | set(others_after):
                if others_before.get(k) != others_after.get(k):
                    out.other_tag_names.add(k)
    return out
