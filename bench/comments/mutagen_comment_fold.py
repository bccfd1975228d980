"""The mutagen contender for FLAC, Ogg Vorbis and Opus files: fold every
TITLE, ALBUM and ALBUMARTIST ("ALBUM ARTIST", "ALBUM_ARTIST") value, in any
letter case, and save only on change.

Usage: /usr/bin/python3 mutagen_comment_fold.py FILE...
"""

import sys

import mutagen

NAMES = {"title", "album", "albumartist", "album artist", "album_artist"}
HALF_WIDTH = {0x3000: 0x20, **{c: c - 0xFEE0 for c in range(0xFF01, 0xFF5E)}}


def fold_file(path):
    audio = mutagen.File(path)
    changed = False
    for key in list(audio.tags.keys()):
        if key.lower() not in NAMES:
            continue
        values = audio.tags[key]
        folded = [v.translate(HALF_WIDTH) for v in values]
        if folded != values:
            audio.tags[key] = folded
            changed = True
    if changed:
        audio.save()


def main(paths):
    status = 0
    for path in paths:
        try:
            fold_file(path)
        except Exception as e:  # a file mutagen cannot handle is passed over
            print("%s: %s" % (path, e), file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
