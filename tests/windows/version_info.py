"""Reads a VS_VERSIONINFO resource (RT_VERSION), as the Windows tests check
it: the fixed file and product versions, and the StringFileInfo strings by
table. Standard library only (the layout is the published VS_VERSIONINFO)."""

import struct

_FIXED_SIGNATURE = 0xFEEF04BD


class VersionError(ValueError):
    pass


def _align(offset):
    return (offset + 3) & ~3


def _block(data, offset):
    """(key, value bytes, value type, [children], end) of the block at offset."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise VersionError("block at %d runs past its data" % offset)
    at = offset + 6
    key_end = at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at:key_end].decode("utf-16-le")
    at = _align(key_end + 2)
    # Text values count UTF-16 units, binary values bytes.
    size = value_length * 2 if kind == 1 else value_length
    value = data[at:at + size]
    at = _align(at + size)
    children = []
    while at < end:
        child = _block(data, at)
        children.append(child)
        at = _align(child[4])
    return key, value, kind, children, end


def _version(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


class VersionInfo:
    def __init__(self, data):
        key, value, _, children, _ = _block(data, 0)
        if key != "VS_VERSION_INFO":
            raise VersionError("not a VS_VERSIONINFO: %r" % key)
        (signature, _, file_ms, file_ls, product_ms, product_ls,
         *_rest) = struct.unpack_from("<13I", value, 0)
        if signature != _FIXED_SIGNATURE:
            raise VersionError("no VS_FIXEDFILEINFO")
        self.file_version = _version(file_ms, file_ls)
        self.product_version = _version(product_ms, product_ls)
        self.file_type = _rest[3]  # dwFileType
        self.strings = {}       # {table key such as "040904B0": {name: text}}
        self.translations = []  # [(language, code page)]
        for name, _, _, blocks, _ in children:
            if name == "StringFileInfo":
                for table, _, _, entries, _ in blocks:
                    self.strings[table] = {
                        entry: text.decode("utf-16-le").rstrip("\0")
                        for entry, text, _, _, _ in entries}
            elif name == "VarFileInfo":
                for var, text, _, _, _ in blocks:
                    if var == "Translation":
                        self.translations += list(struct.iter_unpack("<HH", text))
