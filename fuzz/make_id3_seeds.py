"""Remakes fuzz/corpus-id3: small MP3 files whose ID3v2 tags come from
ffmpeg, mutagen and kid3-cli, and the kinds no tool writes (2.2,
unsynchronisation, a footer, plain 2.4 sizes), each with a little audio.
    /usr/bin/python3 fuzz/make_id3_seeds.py"""

import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "id3"))
import id3_files as F  # noqa: E402

AUDIO_BYTES = 700  # a few MPEG frames are enough for the tag's parser


def main():
    out = os.path.join(here, "corpus-id3")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        bare = os.path.join(tmp, "bare.mp3")
        F.bare_mp3(bare)
        with open(bare, "rb") as f:
            audio = f.read()[:AUDIO_BYTES]

        def keep(name, path):
            with open(path, "rb") as f:
                data = f.read()
            with open(os.path.join(out, name), "wb") as f:
                f.write(data[:F.tag_size(data) + AUDIO_BYTES])

        for version in (3, 4):
            path = os.path.join(tmp, "ffmpeg%d.mp3" % version)
            F.ffmpeg_mp3(path, version)
            keep("ffmpeg-v2%d.mp3" % version, path)
        for version, encoding in ((3, 1), (4, 2), (4, 3)):
            path = os.path.join(tmp, "m.mp3")
            F.mutagen_mp3(path, audio, version, encoding, 64)
            keep("mutagen-v2%d-enc%d.mp3" % (version, encoding), path)
        path = os.path.join(tmp, "k.mp3")
        F.kid3_mp3(path, audio)
        keep("kid3.mp3", path)

        def frames(version, encoding, ids):
            return [F.frame(version, fid, F.text_data(encoding, [v]))
                    for fid, v in zip(ids, (F.TITLE, F.ALBUM, F.ARTIST))]

        built = {
            "v22.mp3": F.tag(2, frames(2, 1, ("TT2", "TAL", "TP2")), 20),
            "v23-unsync.mp3": F.tag(3, frames(3, 1, ("TIT2", "TALB", "TPE2")), 20, flags=0x80),
            "v24-footer.mp3": F.tag(4, frames(4, 1, ("TIT2", "TALB", "TPE2")), footer=True),
            "v24-plain-sizes.mp3": F.tag(4, [F.frame(4, "TIT2", F.text_data(3, [F.TITLE * 9]),
                                                     plain_size=True)], 10),
            "v24-frame-unsync.mp3": F.tag(4, [F.frame(4, "TIT2", F.unsynchronise(
                F.text_data(1, ["Ａ　ｂ"])), flags=0x0003)], 10),
        }
        for name, tag_bytes in built.items():
            with open(os.path.join(out, name), "wb") as f:
                f.write(tag_bytes + audio)


if __name__ == "__main__":
    main()
