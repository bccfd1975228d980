"""The mutagen contender: fold "Title", "WM/AlbumTitle" and "WM/AlbumArtist"
(the first value of each, text only) and save only on change.

Usage: /usr/bin/python3 mutagen_fold.py FILE...
"""

import sys

from mutagen.asf import ASF, ASFUnicodeAttribute

NAMES = ("Title", "WM/AlbumTitle", "WM/AlbumArtist")
HALF_WIDTH = {0x3000: 0x20, **{c: c - 0xFEE0 for c in range(0xFF01, 0xFF5E)}}


def fold_file(path):
    f = ASF(path)
    changed = False
    for name in NAMES:
        values = f.tags.get(name) if f.tags else None
        if not values or not isinstance(values[0], ASFUnicodeAttribute):
            continue
        first = values[0]
        folded = first.value.translate(HALF_WIDTH)
        if folded != first.value:
            values[0] = ASFUnicodeAttribute(folded, language=first.language,
                                            stream=first.stream)
            f.tags[name] = values
            changed = True
    if changed:
        f.save()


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
