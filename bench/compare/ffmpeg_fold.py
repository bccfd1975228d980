"""The ffmpeg contender, as a user would script it: read the tags with ffprobe,
fold title, album and album_artist, and only on change remux with
`ffmpeg -c copy -map 0 -metadata ...` to a temporary file beside the original,
then rename it over the original.

Usage: /usr/bin/python3 ffmpeg_fold.py FILE...
"""

import json
import os
import subprocess
import sys

KEYS = ("title", "album", "album_artist")
HALF_WIDTH = {0x3000: 0x20, **{c: c - 0xFEE0 for c in range(0xFF01, 0xFF5E)}}


def fold_file(path):
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-show_entries", "format_tags=" + ",".join(KEYS),
         "-of", "json", path], check=True, capture_output=True, stdin=subprocess.DEVNULL)
    tags = json.loads(probe.stdout).get("format", {}).get("tags", {})
    changes = []
    for key in KEYS:
        if key in tags:
            folded = tags[key].translate(HALF_WIDTH)
            if folded != tags[key]:
                changes += ["-metadata", "%s=%s" % (key, folded)]
    if not changes:
        return
    base, ext = os.path.splitext(path)
    tmp = base + ".fold-tmp" + ext
    try:
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-map", "0",
                        "-c", "copy"] + changes + [tmp], check=True, stdin=subprocess.DEVNULL)
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)


def main(paths):
    status = 0
    for path in paths:
        try:
            fold_file(path)
        except (subprocess.CalledProcessError, OSError, ValueError) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
