#!/usr/bin/python3
"""Makes the committed seed corpus (fuzz/corpus) with real tools: ffmpeg writes
the files, mutagen and kid3-cli (TagLib) tag them, and one is rebuilt in the
layout that Windows Media Format writes (padding and a Language List inside the
Header Extension). Each seed is a few KB. Run it again only to change the seeds.

    /usr/bin/python3 fuzz/make_seeds.py
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import mutagen.asf

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
from asf_file import add_to_extension, obj  # noqa: E402
from asf_guids import LANGUAGE_LIST, MEDIA_CLASS_MUSIC, METADATA, PADDING  # noqa: E402

FULL_TITLE = "\uff34\uff49\uff54\uff4c\uff45\u3000\uff11"  # "Title 1" in full width
FULL_ALBUM = "\uff21\uff4c\uff42\uff55\uff4d"
FULL_ARTIST = "\uff21\uff52\uff54\uff49\uff53\uff54\u3000\uff01"


def ffmpeg(path, *args, video=False):
    source = (["-f", "lavfi", "-i", "color=c=blue:s=16x16:d=0.04:r=25", "-c:v", "wmv2", "-b:v", "20k"]
              if video else
              ["-f", "lavfi", "-i", "sine=d=0.05:r=8000", "-ac", "1", "-c:a", "wmav2", "-b:a", "24k"])
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *source,
                    "-fflags", "+bitexact", *args, path], check=True)


def wmf_style(source, target):
    """Adds a Language List, a Metadata Object (IsVBR as a 2-byte BOOL) and
    padding inside the Header Extension."""
    language = obj(LANGUAGE_LIST, struct.pack("<H", 1) + bytes([12]) + "en-us\0".encode("utf-16-le"))
    name = "IsVBR\0".encode("utf-16-le")
    metadata = obj(METADATA, struct.pack("<HHHHHI", 1, 0, 0, len(name), 2, 2) + name + b"\1\0")
    padding = obj(PADDING, bytes(600))
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(add_to_extension(data, [language, metadata, padding]))


def main():
    os.makedirs(CORPUS, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        def seed(name):
            return os.path.join(CORPUS, name)

        ffmpeg(seed("ffmpeg-audio.wma"), "-metadata", "title=" + FULL_TITLE, "-metadata",
               "album=" + FULL_ALBUM, "-metadata", "album_artist=" + FULL_ARTIST)
        ffmpeg(seed("ffmpeg-video.wmv"), "-metadata", "title=" + FULL_TITLE, video=True)

        plain = os.path.join(work, "plain.wma")
        ffmpeg(plain)
        shutil.copy(plain, seed("mutagen-library.wma"))
        tags = mutagen.asf.ASF(seed("mutagen-library.wma"))
        tags["Title"] = [FULL_TITLE]
        tags["WM/AlbumTitle"] = [FULL_ALBUM]
        tags["WM/AlbumArtist"] = [FULL_ARTIST, "second artist"]
        tags["WM/TrackNumber"] = [mutagen.asf.ASFDWordAttribute(3)]
        tags["IsVBR"] = [mutagen.asf.ASFBoolAttribute(True)]
        tags["WM/MediaClassPrimaryID"] = [mutagen.asf.ASFGUIDAttribute(MEDIA_CLASS_MUSIC)]
        tags.save()

        shutil.copy(plain, seed("kid3.wma"))
        subprocess.run(["kid3-cli", "-c", "set title '" + FULL_TITLE + "'", "-c",
                        "set album '" + FULL_ALBUM + "'", "-c",
                        "set albumartist '" + FULL_ARTIST + "'", seed("kid3.wma")],
                       check=True, stdout=subprocess.DEVNULL)

        wmf_style(seed("ffmpeg-audio.wma"), seed("wmf-style.wma"))
    finally:
        shutil.rmtree(work)
    for name in sorted(os.listdir(CORPUS)):
        print(name, os.path.getsize(os.path.join(CORPUS, name)))


if __name__ == "__main__":
    sys.exit(main())
