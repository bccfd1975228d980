#!/usr/bin/python3
"""Prints a file's Title, WM/AlbumTitle and WM/AlbumArtist as mutagen reads
them, one "name=value" line each (UTF-8; "name" alone when absent)."""

import sys

from mutagen.asf import ASF

tags = ASF(sys.argv[1]).tags
for name in ("Title", "WM/AlbumTitle", "WM/AlbumArtist"):
    values = tags.get(name)
    print(name + ("=" + str(values[0].value) if values else ""))
