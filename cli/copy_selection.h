// Which values tarnwick-fold folds beyond the dialog's rules: the three names
// and those given with --tag, and with --every-copy every copy of them.
#pragma once

#include <string>
#include <vector>

#include "utf16.h"

struct CopySelection {
    std::vector<WString> names; // "Title", "WM/AlbumTitle", "WM/AlbumArtist", then the tags
    bool everyCopy = false;     // every copy, names ignoring ASCII letter case; no size limit

    // Builds the selection from the tags as given (UTF-8); false, with the
    // tag in *bad, for one that is not UTF-8.
    bool Make(const std::vector<std::string>& tags, bool everyCopy, std::string* bad);
    // True if a stored name (`units` units) is one of the names: exactly, or
    // with --every-copy ignoring ASCII letter case.
    bool Matches(const WCHAR* name, std::size_t units) const;
};
