// The attribute pass over one file: open it, fold "Title", "WM/AlbumTitle" and
// "WM/AlbumArtist", write back each value that changed, save only on change,
// close.
#pragma once

#include <windows.h>

#include <cstddef>

#include "metadata_editor.h"

// The batch's pass. Reports nothing; the editor is left with no file open.
void ConvertFileTags(IWMMetadataEditor* editor, LPCWSTR path);

// What the pass saw and did, for callers that tell the user about it (the
// command-line tool). The dialog's pass keeps none of this.
enum class AttributeOutcome {
    Absent,     // the size query failed or gave 0
    TooLarge,   // larger than the value buffer, left unread
    ReadFailed, // the read after the size query failed
    NotText,    // not a string; left as it is
    Clean,      // read, and folding found nothing
    Folded,     // folding changed it (and, when writing, it was written back)
};

inline constexpr int kFoldedAttributeCount = 3;
inline constexpr std::size_t kValueBufferUnits = 1024; // 2048 bytes

struct AttributeReport {
    AttributeOutcome outcome;
    WORD length;                    // bytes, as read
    WCHAR before[kValueBufferUnits]; // the value as read (valid when read)
    WCHAR after[kValueBufferUnits];  // the folded value (valid when Folded)
    HRESULT writeResult;            // SetAttribute's result (when written)
};

struct PassReport {
    HRESULT openResult;
    bool hadHeaderInfo;
    bool changed;       // at least one value folded
    bool flushed;       // Flush was called
    HRESULT flushResult;
    AttributeReport attributes[kFoldedAttributeCount];
};

// The names the pass folds, in its order.
extern const LPCWSTR kFoldedAttributeNames[kFoldedAttributeCount];

enum class PassMode { Write, Preview };

// The pass itself. In Preview mode it folds in its own buffer only: no value is
// written and the file is never saved. `report` may be null.
void RunAttributePass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                      PassReport* report);
