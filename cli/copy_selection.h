// Which values tarnwick-fold folds beyond the dialog's rules: the three names
// and those given with --tag, and with --every-copy every copy of them.
#pragma once

#include <vector>

#include "utf16.h"

struct CopySelection {
    std::vector<WString> names; // "Title", "WM/AlbumTitle", "WM/AlbumArtist", then the tags
    bool everyCopy = false;     // every copy, names ignoring ASCII letter case; no size limit

    // The three names and the tags, each once.
    void Make(const std::vector<WString>& tags, bool everyCopy);
    // True if a stored name (`units` units, without its trailing NULs) is one
    // of the names: exactly, or with --every-copy as the other readers show
    // it, ignoring ASCII letter case: up to its first NUL (ffprobe, TagLib),
    // or without its leading NULs (mutagen). ARCHITECTURE.md has the rule.
    bool Matches(const WCHAR* name, std::size_t units) const;
    // The same by the --every-copy rule, whatever everyCopy says.
    bool MatchesAnyCopy(const WCHAR* name, std::size_t units) const;
};

// True if the `units` units of `a` and `b` are equal, ignoring ASCII letter case.
bool EqualIgnoringAsciiCase(const WCHAR* a, const WCHAR* b, std::size_t units);
