// The MP4 editor on real files, for the tests that check it against other
// readers. For each file it folds every text value of the title, the album
// and the album artist (and with --artist the artist too) and saves, then
// prints one line: the path, what the save did (nothing, in-place, rewrite)
// and the result; with --dry-run it prints the plan and saves nothing. With
// --values it prints every value instead: item, copy, type, hex.
//   mp4_fold_driver [--artist] [--dry-run | --values] FILE...
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fold_to_half_width.h"
#include "metadata_editor.h"
#include "mp4_editor.h"
#include "native_name.h"

namespace {

std::string ItemName(std::uint32_t item) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = static_cast<unsigned char>(item >> shift);
        if (c == 0xA9) name += "\xC2\xA9";
        else name += static_cast<char>(c);
    }
    return name;
}

const char* KindName(mp4::SaveKind kind) {
    switch (kind) {
    case mp4::SaveKind::Nothing: return "nothing";
    case mp4::SaveKind::InPlace: return "in-place";
    case mp4::SaveKind::Rewrite: return "rewrite";
    }
    return "?";
}

bool Folded(std::uint32_t item, bool artist) {
    return item == mp4::FourCC("\xA9nam") || item == mp4::FourCC("\xA9" "alb") ||
           item == mp4::FourCC("aART") || (artist && item == mp4::FourCC("\xA9" "ART"));
}

int PrintValues(mp4::Mp4Editor& editor, const char* path) {
    const auto& values = editor.Values();
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::printf("%s\t%s\t%u\t%u\t", path, ItemName(values[i].item).c_str(), values[i].copy,
                    values[i].type);
        mp4::Text text;
        if (SUCCEEDED(editor.GetText(i, &text))) {
            for (WCHAR unit : text) std::printf("%04x", static_cast<unsigned>(static_cast<char16_t>(unit)));
        } else {
            std::printf("-");
        }
        std::printf("\n");
    }
    return 0;
}

int FoldFile(mp4::Mp4Editor& editor, const char* path, bool artist, bool dryRun) {
    for (std::size_t i = 0; i < editor.Values().size(); ++i) {
        if (!Folded(editor.Values()[i].item, artist)) continue;
        mp4::Text text;
        if (FAILED(editor.GetText(i, &text))) continue;
        text.push_back(0);
        if (!FoldToHalfWidth(text.data(), text.size())) continue;
        const HRESULT set = editor.SetText(i, text.data(), text.size() - 1);
        if (FAILED(set)) {
            std::printf("%s\tset-failed\t0x%08lx\n", path, static_cast<unsigned long>(set));
            return 1;
        }
    }
    const mp4::SavePlan* plan = nullptr;
    const HRESULT planned = editor.Plan(&plan);
    if (FAILED(planned)) {
        std::printf("%s\tplan-failed\t0x%08lx\n", path, static_cast<unsigned long>(planned));
        return 1;
    }
    if (dryRun) {
        std::printf("%s\t%s\t%llu\t%zu\n", path, KindName(plan->kind),
                    static_cast<unsigned long long>(plan->offset), plan->written.size());
        return 0;
    }
    const mp4::SaveKind kind = plan->kind;
    const HRESULT flushed = editor.Flush();
    std::printf("%s\t%s\t0x%08lx\n", path, KindName(kind), static_cast<unsigned long>(flushed));
    return FAILED(flushed) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    bool artist = false, dryRun = false, values = false;
    int failures = 0;
    mp4::Mp4Editor editor;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--artist") == 0) { artist = true; continue; }
        if (std::strcmp(argv[i], "--dry-run") == 0) { dryRun = true; continue; }
        if (std::strcmp(argv[i], "--values") == 0) { values = true; continue; }
        const std::basic_string<WCHAR> wide = NativeNameToUtf16(argv[i]);
        const HRESULT opened = editor.Open(wide.c_str());
        if (FAILED(opened)) {
            std::printf("%s\topen-failed\t0x%08lx\n", argv[i], static_cast<unsigned long>(opened));
            ++failures;
            continue;
        }
        failures += values ? PrintValues(editor, argv[i]) : FoldFile(editor, argv[i], artist, dryRun);
        editor.Close();
    }
    return failures == 0 ? 0 : 1;
}
