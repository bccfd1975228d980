// What the journal of a run holds for each file it changed, in no format's
// terms: the file, and the spans of bytes its save wrote in place, or the one
// run of bytes that a save writing the file anew replaced. Every format's
// editor can give this (see IWMPendingSave).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The most bytes a journal keeps of one span, or of either side of a run; a
// larger number in a journal is damage.
inline constexpr std::uint64_t kMostJournalledBytes = 64u << 20;

// The one run of bytes that a save writing the file anew replaced: the new
// file is the old one with `before` at `offset` replaced by `written`; the
// two may differ in length, and either may be empty. Only the bytes that
// differ are kept (see TrimmedOf).
struct ReplacedRun {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> before;  // as the old file held them
    std::vector<std::uint8_t> written; // as the new file holds them
    bool operator==(const ReplacedRun&) const = default;

    // *run is the run of `before` replaced by `written` at `offset`, without
    // the leading and trailing bytes they have in common, its offset moved
    // past the leading ones; only what is kept is copied. False, with nothing
    // copied, if a side is then larger than kMostJournalledBytes.
    static bool TrimmedOf(std::uint64_t offset, const std::uint8_t* before, std::size_t beforeSize,
                          const std::uint8_t* written, std::size_t writtenSize, ReplacedRun* run);
    // The size of the new file, from the old one's.
    std::uint64_t NewSize(std::uint64_t oldSize) const {
        return oldSize - before.size() + written.size();
    }
};

inline bool ReplacedRun::TrimmedOf(std::uint64_t offset, const std::uint8_t* before,
                                   std::size_t beforeSize, const std::uint8_t* written,
                                   std::size_t writtenSize, ReplacedRun* run) {
    const std::size_t shorter = std::min(beforeSize, writtenSize);
    std::size_t lead = 0;
    while (lead < shorter && before[lead] == written[lead]) ++lead;
    std::size_t trail = 0;
    while (trail < shorter - lead &&
           before[beforeSize - 1 - trail] == written[writtenSize - 1 - trail])
        ++trail;
    if (beforeSize - lead - trail > kMostJournalledBytes ||
        writtenSize - lead - trail > kMostJournalledBytes)
        return false;
    run->offset = offset + lead;
    run->before.assign(before + lead, before + beforeSize - trail);
    run->written.assign(written + lead, written + writtenSize - trail);
    return true;
}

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
    NativeString path;       // absolute (relative, in journals of earlier versions)
    FileIdentity identity{}; // as the save checks it
    std::uint64_t size = 0;  // the file's size, which a save in place keeps
    std::vector<ChangedSpan> spans; // in increasing offset, none touching another
    std::vector<ChangeLabel> changes;
    // The save wrote the file anew (its tags needed more room than the file
    // gave): no spans, and the run it replaced if the editor could say
    // (identity and size are then the old file's); without the run, the
    // entry records the change but cannot undo it.
    bool rewritten = false;
    std::optional<ReplacedRun> replaced;
    bool operator==(const JournalEntry&) const = default;

    // The bytes of the spans, the run and the labels that the entry holds.
    std::size_t HeldBytes() const {
        std::size_t bytes = replaced ? replaced->before.size() + replaced->written.size() : 0;
        for (const ChangedSpan& span : spans) bytes += span.before.size() + span.written.size();
        for (const ChangeLabel& label : changes)
            bytes += label.name.size() + label.before.size() + label.after.size();
        return bytes;
    }

    // True if the save that this entry records writes what `other` records
    // (the same file, size, spans and run; the labels may differ).
    bool SameSave(const JournalEntry& other) const {
        return path == other.path && identity == other.identity && size == other.size &&
               spans == other.spans && rewritten == other.rewritten &&
               replaced == other.replaced;
    }
};
