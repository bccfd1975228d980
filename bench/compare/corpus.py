"""The benchmark's corpora, made by the same real tools as the test fixtures
(tests/fixtures/asf_fixtures.py): ffmpeg (no padding), mutagen (top-level
padding, WM/AlbumArtist in the Metadata Library), kid3-cli (TagLib's layout) and
the Windows layout (Padding inside the Header Extension).

"small" is 1,000 files of one second of audio, "large" 20 files of at least
50 MB. Each writer makes a quarter of them; half of all files need the fold and
half are clean. manifest.json lists each file with its writer and the values of
the three folded attributes before and after the fold, written out by hand.
"""

import json
import os
import shutil
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "fixtures"))
import asf_fixtures  # noqa: E402

VERSION = 1
KINDS = [  # (short name, the fixtures' tool name)
    ("ffmpeg", "ffmpeg"),
    ("mutagen", "mutagen"),
    ("kid3-cli", "kid3-cli"),
    ("windows", "ffmpeg+rewrite"),
]
SIZES = {"small": 1000, "large": 20}


def values(n, needs_fold):
    """The folded attributes of file n, as (before, after)."""
    group = n // 10
    if needs_fold:
        return {
            "Title": ("ＴＲＡＣＫ　%04d　テスト！" % n, "TRACK %04d テスト!" % n),
            "WM/AlbumTitle": ("ＡＬＢＵＭ　Ｎｏ．%d" % group, "ALBUM No.%d" % group),
            "WM/AlbumArtist": ("ＴＨＥ　ＢＡＮＤ　%d" % group, "THE BAND %d" % group),
        }
    plain = {
        "Title": "Track %04d テスト!" % n,
        "WM/AlbumTitle": "Album No.%d" % group,
        "WM/AlbumArtist": "The Band %d" % group,
    }
    return {k: (v, v) for k, v in plain.items()}


KEPT = [("Author", "Ａｒｔｉｓｔ　ｋｅｐｔ")]  # not one of the three: stays full-width


def plan(size):
    """(file name, fixture) for every file of a corpus."""
    count = SIZES[size]
    per_kind = count // len(KINDS)
    media = "video" if size == "large" else "audio"
    ext = ".wmv" if size == "large" else ".wma"
    out = []
    for k, (kind, tool) in enumerate(KINDS):
        for j in range(per_kind):
            n = k * per_kind + j
            needs_fold = (j + k) % 2 == 0
            name = "%s_%04d_%s%s" % (kind, n, "fold" if needs_fold else "clean", ext)
            fx = asf_fixtures.Fixture(name, tool, media, values(n, needs_fold), KEPT)
            out.append((kind, fx))
    return out


class LargeMaker(asf_fixtures.Maker):
    """Tags a copy of one large untagged video instead of the one-second base."""

    def base(self, media):
        path = os.path.join(self.cache, "large_base.wmv")
        if not os.path.exists(path):
            self.make_large(path, values={})
        return path


def manifest_path(root, size):
    return os.path.join(root, size, "manifest.json")


def load(root, size):
    """The manifest of a made corpus, or None if it is missing or stale."""
    try:
        with open(manifest_path(root, size), encoding="utf-8") as f:
            manifest = json.load(f)
    except (OSError, ValueError):
        return None
    return manifest if manifest.get("version") == VERSION else None


def make(root, size, log=print):
    """Makes the corpus `size` under root/size (once; kept between runs)."""
    manifest = load(root, size)
    if manifest:
        return manifest
    outdir = os.path.join(root, size)
    if os.path.isdir(outdir):
        shutil.rmtree(outdir)
    os.makedirs(outdir)
    cache = os.path.join(root, ".cache")
    maker = (LargeMaker if size == "large" else asf_fixtures.Maker)(outdir)
    os.rmdir(maker.cache)  # the encoded bases are shared by both corpora
    maker.cache = cache
    os.makedirs(cache, exist_ok=True)
    items = plan(size)
    log("making the %s corpus: %d files in %s" % (size, len(items), outdir))
    for media in sorted({fx.media for _, fx in items}):
        maker.base(media)  # once, before the threads share it
    files_dir = os.path.join(outdir, "files")
    os.makedirs(files_dir)
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        list(pool.map(lambda item: maker.make(item[1], os.path.join(files_dir, item[1].name)),
                      items))
    manifest = {
        "version": VERSION,
        "size": size,
        "files": [{"file": fx.name, "kind": kind, "needs_fold": fx.needs_fold,
                   "values": {k: list(v) for k, v in fx.values.items()},
                   "kept": [list(kv) for kv in fx.kept]} for kind, fx in items],
    }
    with open(manifest_path(root, size), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    return manifest
