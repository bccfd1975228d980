"""MP3 files with ID3v2 tags for the ID3 editor's tests: audio from ffmpeg,
tags from ffmpeg, mutagen and kid3-cli, and tags that no tool writes (2.2,
unsynchronisation, a footer, damaged ones) built here byte by byte."""

import os
import struct
import subprocess

TITLE = "ＴＩＴＬＥ　Ｏｎｅ"
ALBUM = "ＡＬＢＵＭ　２０２４"
ARTIST = "ＴＨＥ　ＢＡＮＤ"
FOLDED = {"TITLE One": TITLE, "ALBUM 2024": ALBUM, "THE BAND": ARTIST}


def fold(text):
    return "".join(chr(ord(c) - 0xFEE0) if 0xFF01 <= ord(c) <= 0xFF5D else
                   " " if c == "\u3000" else c for c in text)


def run(*args):
    subprocess.run(args, check=True, capture_output=True, timeout=60)


def bare_mp3(path, seconds=1):
    """An MP3 with no tag at all."""
    run("ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
        "sine=frequency=440:duration=%d" % seconds, "-c:a", "libmp3lame", "-b:a", "64k",
        "-write_id3v2", "0", "-write_xing", "0", path)


def ffmpeg_mp3(path, version):
    run("ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
        "sine=frequency=440:duration=1", "-c:a", "libmp3lame", "-b:a", "64k",
        "-id3v2_version", str(version), "-metadata", "title=" + TITLE,
        "-metadata", "album=" + ALBUM, "-metadata", "album_artist=" + ARTIST,
        "-metadata", "artist=ＡＲＴＩＳＴ", "-metadata", "genre=Ｐｏｐ", "-f", "mp3", path)


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def text_data(encoding, values):
    """A text frame's data: the encoding byte and the values, NUL-separated."""
    if encoding == 0:
        parts = [v.encode("latin-1") for v in values]
        sep = b"\0"
    elif encoding == 1:
        parts = [b"\xff\xfe" + v.encode("utf-16-le") for v in values]
        sep = b"\0\0"
    elif encoding == "1be":  # UTF-16 with a big-endian byte order mark
        parts = [b"\xfe\xff" + v.encode("utf-16-be") for v in values]
        sep = b"\0\0"
        encoding = 1
    elif encoding == 2:
        parts = [v.encode("utf-16-be") for v in values]
        sep = b"\0\0"
    else:
        parts = [v.encode("utf-8") for v in values]
        sep = b"\0"
    return bytes([encoding]) + sep.join(parts)


def frame(version, fid, data, flags=0, plain_size=False):
    if version == 2:
        return fid.encode() + struct.pack(">I", len(data))[1:] + data
    size = struct.pack(">I", len(data)) if version == 3 or plain_size else syncsafe(len(data))
    return fid.encode() + size + struct.pack(">H", flags) + data


def unsynchronise(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


def tag(version, frames, padding=0, flags=0, footer=False, raw_body=None):
    body = raw_body if raw_body is not None else b"".join(frames) + b"\0" * padding
    if version == 3 and flags & 0x80:
        body = unsynchronise(body)
    if footer:
        flags |= 0x10
    head = b"ID3" + bytes([version, 0, flags]) + syncsafe(len(body))
    return head + body + (b"3DI" + head[3:] if footer else b"")


def with_audio(path, tag_bytes, audio):
    with open(path, "wb") as f:
        f.write(tag_bytes + audio)


def mutagen_mp3(path, audio, version, encoding, padding):
    """The three names and TPE1 in `encoding` (0..3), by mutagen."""
    from mutagen.id3 import ID3, TIT2, TALB, TPE2, TPE1, COMM
    with open(path, "wb") as f:
        f.write(audio)
    tags = ID3()
    tags.add(TIT2(encoding=encoding, text=[TITLE]))
    tags.add(TALB(encoding=encoding, text=[ALBUM, "Ｄｉｓｃ　２"] if version == 4 else [ALBUM]))
    tags.add(TPE2(encoding=encoding, text=[ARTIST]))
    tags.add(TPE1(encoding=encoding, text=["ＡＲＴＩＳＴ"]))
    tags.add(COMM(encoding=1, lang="jpn", desc="", text=["ＣＯＭＭＥＮＴ"]))
    tags.save(path, v2_version=version, v1=0, padding=lambda info: padding)


def kid3_mp3(path, audio):
    with open(path, "wb") as f:
        f.write(audio)
    run("kid3-cli", "-c", "set title '%s'" % TITLE, "-c", "set album '%s'" % ALBUM,
        "-c", "set albumartist '%s'" % ARTIST, "-c", "set artist 'ＡＲＴＩＳＴ'", path)


def tag_size(data):
    if data[:3] != b"ID3":
        return 0
    s = data[6:10]
    n = (s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3]
    return 10 + n + (10 if data[3] == 4 and data[5] & 0x10 else 0)
