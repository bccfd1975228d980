// The bytes of a journal file. A header (magic, version, the kind of run, when
// it started), then blocks, each holding the entries that one commit wrote
// with a length and a CRC-32 of its own, then an end block once the run is
// over. A block is appended whole and made durable before any of its files is
// saved, so after a crash only the last block can be cut short: that one is
// no loss (none of its saves had begun) and is told apart from damage. An
// entry holds the file (path, identity, size), flags, the change labels, the
// spans of a save in place and, for a save that wrote the file anew, the run
// of bytes it replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal_entry.h"

enum class RunKind : std::uint32_t { Fold = 1, Undo = 2 };

struct JournalHeader {
    RunKind kind = RunKind::Fold;
    std::uint64_t started = 0; // seconds since 1970-01-01 UTC
    // For an undo: the journal it undoes, as it was named.
    NativeString undoes;
};

// The header's bytes.
std::string EncodeHeader(const JournalHeader& header);
// Appends one block holding `entries` to *out.
void EncodeBlock(const std::vector<JournalEntry>& entries, std::string* out);
// The end block of a run that recorded `entryCount` entries.
std::string EncodeEnd(std::uint64_t entryCount);

struct JournalContents {
    JournalHeader header;
    std::vector<JournalEntry> entries;
    bool finished = false; // the end block is there
    bool cutOff = false;   // no end block, and the last block was cut short
};

// Reads a whole journal. False, with the reason in plain words, for bytes that
// are not a journal of this program on this system, or that are damaged.
bool DecodeJournal(std::string_view bytes, JournalContents* contents, std::string* reason);

// The CRC-32 (IEEE 802.3) of the bytes.
std::uint32_t Crc32(std::string_view bytes);
