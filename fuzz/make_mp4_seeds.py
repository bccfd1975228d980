#!/usr/bin/python3
"""Makes the committed seeds of fuzz_mp4 (fuzz/corpus-mp4) with real tools, as
the real-file tests make their files, only shorter: ffmpeg with and without
+faststart, mutagen with and without padding, kid3-cli, and the files without
room and with 64-bit chunk offsets. Each seed is a few KB. Run it again only to
change the seeds.

    /usr/bin/python3 fuzz/make_mp4_seeds.py
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus-mp4")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "mp4"))
import real_m4a_test as real  # noqa: E402

SECONDS = 0.05


def main():
    shutil.rmtree(CORPUS, True)
    os.makedirs(CORPUS)
    seed = lambda name: os.path.join(CORPUS, name + ".m4a")
    tags = {"title": real.TITLE, "album": real.ALBUM, "album_artist": real.ALBUM_ARTIST}
    real.ffmpeg_file(seed("ffmpeg"), tags, seconds=SECONDS)
    real.ffmpeg_file(seed("ffmpeg-faststart"), tags, True, SECONDS)
    real.ffmpeg_file(seed("ffmpeg-short"), {"title": real.SHORT}, seconds=SECONDS)
    real.ffmpeg_file(seed("ffmpeg-faststart-short"), {"title": real.SHORT}, True, SECONDS)
    real.without_free_after_moov(seed("ffmpeg-faststart-short"), seed("no-room"))
    real.with_co64(seed("no-room"), seed("no-room-co64"))
    real.mutagen_file(seed("mutagen-padding"), padding=64, seconds=SECONDS)
    real.mutagen_file(seed("mutagen-no-padding"), padding=0, seconds=SECONDS)
    real.kid3_file(seed("kid3"), seconds=SECONDS)
    for name in sorted(os.listdir(CORPUS)):
        print(name, os.path.getsize(os.path.join(CORPUS, name)))


if __name__ == "__main__":
    main()
