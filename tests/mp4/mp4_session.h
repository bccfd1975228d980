// Editor sessions for the MP4 tests: opening a file through a layer, folding
// the title, album and album artist as tarnwick-fold does, and reading every
// value back as text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fold_to_half_width.h"
#include "mp4_editor.h"
#include "temp_folder.h"

namespace mp4test {

inline bool FoldedItem(std::uint32_t item) {
    return item == mp4::FourCC("\xA9nam") || item == mp4::FourCC("\xA9" "alb") ||
           item == mp4::FourCC("aART");
}

// Folds every text value of the three items; returns how many changed.
inline int FoldValues(mp4::Mp4Editor& editor) {
    int changed = 0;
    for (std::size_t i = 0; i < editor.Values().size(); ++i) {
        mp4::Text text;
        if (!FoldedItem(editor.Values()[i].item) || FAILED(editor.GetText(i, &text))) continue;
        text.push_back(0);
        if (!FoldToHalfWidth(text.data(), text.size())) continue;
        if (SUCCEEDED(editor.SetText(i, text.data(), text.size() - 1))) ++changed;
    }
    return changed;
}

// Every value as UTF-8 text (or "<not text>"), with its item's name, in order.
inline std::vector<std::string> ValueTexts(mp4::Mp4Editor& editor) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < editor.Values().size(); ++i) {
        std::string line;
        const std::uint32_t item = editor.Values()[i].item;
        for (int shift = 24; shift >= 0; shift -= 8) line += static_cast<char>(item >> shift);
        line += '=';
        mp4::Text text;
        if (FAILED(editor.GetText(i, &text))) {
            line += "<not text>";
        } else {
            std::vector<std::uint8_t> utf8;
            mp4::EncodeText(mp4::kUtf8Type, text.data(), text.size(), &utf8);
            line.append(utf8.begin(), utf8.end());
        }
        out.push_back(line);
    }
    return out;
}

} // namespace mp4test
