// What the journal of a run holds for each file it changed, in no format's
// terms: the file, and the spans of bytes its save wrote in place. Every
// format's editor can give this (see IWMPendingSave for the ASF editor).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system.h"

// A run of bytes that a save changes in place.
struct ChangedSpan {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> before;  // as the file held them
    std::vector<std::uint8_t> written; // as the save writes them; as many
    bool operator==(const ChangedSpan&) const = default;
};

// One changed tag, as the change line shows it (UTF-8, control characters
// escaped): "Title", "ＴＩＴＬＥ", "TITLE".
struct ChangeLabel {
    std::string name;
    std::string before;
    std::string after;
    bool operator==(const ChangeLabel&) const = default;
};

// One file's entry: on disk before the file's save begins.
struct JournalEntry {
    NativeString path;       // as the run named the file
    FileIdentity identity{}; // as the save checks it
    std::uint64_t size = 0;  // the file's size, which the save keeps
    std::vector<ChangedSpan> spans; // in increasing offset, none touching another
    std::vector<ChangeLabel> changes;
    // The save wrote the file anew (its tags needed more room than the file
    // gave): the entry records the change, but holds no spans to undo it.
    bool rewritten = false;
    bool operator==(const JournalEntry&) const = default;

    // True if the save that this entry records writes what `other` records
    // (the same file, size and spans; the labels may differ).
    bool SameSave(const JournalEntry& other) const {
        return path == other.path && identity == other.identity && size == other.size &&
               spans == other.spans && rewritten == other.rewritten;
    }
};
