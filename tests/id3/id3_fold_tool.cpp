// tarnwick-id3-fold [--frame ID]... PATH: the ID3v2 editor's fold of one
// file, for the real-file tests: every value of TIT2, TALB and TPE2 (TT2, TAL,
// TP2 in 2.2) and of each frame given is folded and the file saved once.
// Prints a line per value changed or left ("FRAME: left: why"), then the save's
// result; exits 0 after a clean save or nothing to do, 1 on any failure.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <metadata_editor.h>

#include "fold_to_half_width.h"
#include "id3_editor.h"
#include "tag_names.h"
#include "utf16_args.h"

namespace {

const char* HoldName(id3::Hold hold) {
    switch (hold) {
    case id3::Hold::None: return "none";
    case id3::Hold::Latin1: return "ISO-8859-1";
    case id3::Hold::Compressed: return "compressed";
    case id3::Hold::Encrypted: return "encrypted";
    case id3::Hold::ReadOnly: return "read-only";
    case id3::Hold::UnknownFlags: return "unknown flags";
    case id3::Hold::Unreadable: return "unreadable";
    case id3::Hold::Checksum: return "checksum";
    }
    return "?";
}

const char* SetName(id3::SetResult result) {
    switch (result) {
    case id3::SetResult::Set: return "set";
    case id3::SetResult::Held: return "held";
    case id3::SetResult::Unsynchronised: return "unsynchronised";
    case id3::SetResult::NoRoom: return "no room";
    case id3::SetResult::BadValue: return "bad value";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<WideString> names = {u"Title", u"WM/AlbumTitle", u"WM/AlbumArtist"};
    int at = 1;
    for (; at + 1 < argc && std::strcmp(argv[at], "--frame") == 0; at += 2)
        names.push_back(ArgToUtf16(argv[at + 1]));
    if (at + 1 != argc) {
        std::fprintf(stderr, "usage: tarnwick-id3-fold [--frame ID]... PATH\n");
        return 2;
    }
    const WideString path = ArgToUtf16(argv[at]);
    id3::Id3Editor editor;
    HRESULT hr = editor.Open(path.c_str());
    if (FAILED(hr)) {
        std::printf("open: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    const id3::Notices& notices = editor.notices();
    if (notices.v1HighBytes) std::printf("notice: ID3v1 tag left as it is\n");
    if (notices.appendedTag) std::printf("notice: appended tag left as it is\n");
    if (notices.seekFrame) std::printf("notice: SEEK frame\n");
    std::vector<std::string> frames;
    for (const WideString& name : names) {
        char frame[5];
        if (Id3FrameFor(name.c_str(), editor.tag().major, frame)) frames.push_back(frame);
    }
    bool failed = false;
    for (std::size_t i = 0; i < editor.ValueCount(); ++i) {
        const id3::ValueInfo info = editor.Info(i);
        bool wanted = false;
        for (const std::string& frame : frames) wanted = wanted || frame == info.frame;
        if (!wanted) continue;
        std::vector<WCHAR> units;
        editor.GetValue(i, &units);
        units.push_back(0);
        if (!FoldToHalfWidth(units.data(), units.size())) continue;
        if (info.hold != id3::Hold::None) {
            std::printf("%s: left: %s\n", info.frame, HoldName(info.hold));
            continue;
        }
        const id3::SetResult set = editor.SetValue(i, units.data(), units.size() - 1);
        if (set == id3::SetResult::Set) std::printf("%s: folded\n", info.frame);
        else std::printf("%s: left: %s\n", info.frame, SetName(set));
    }
    hr = editor.Flush();
    std::printf("flush: 0x%08X\n", static_cast<unsigned>(hr));
    if (FAILED(hr)) failed = true;
    editor.Close();
    return failed ? 1 : 0;
}
