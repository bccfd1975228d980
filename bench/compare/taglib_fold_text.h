// What the TagLib contenders share: the fold of a TagLib string, and the run
// over the files named on the command line.
#pragma once

#include <string>

#include <taglib/tstring.h>

// Folds the full-width forms of ASCII and the ideographic space in *text;
// with `toFirstNul`, only the units before its first NUL (the dialog's
// rules). True if anything changed.
inline bool FoldText(TagLib::String* text, bool toFirstNul = false) {
    std::wstring units = text->toWString();
    bool changed = false;
    for (wchar_t& c : units) {
        if (toFirstNul && c == 0) break;
        if (c >= 0xFF01 && c <= 0xFF5D) {
            c = wchar_t(c - 0xFEE0);
            changed = true;
        } else if (c == 0x3000) {
            c = 0x20;
            changed = true;
        }
    }
    if (changed) *text = TagLib::String(units);
    return changed;
}

// Folds every file named; exit status 0, or 1 if any was not valid or its
// save failed.
inline int FoldEveryFile(int argc, char** argv, bool (*foldFile)(const char* path)) {
    int status = 0;
    for (int i = 1; i < argc; ++i)
        if (!foldFile(argv[i])) status = 1;
    return status;
}
