// The attribute pass over one file: open it, fold "Title", "WM/AlbumTitle" and
// "WM/AlbumArtist", write back each value that changed, save only on change,
// close.
#pragma once

#include <windows.h>

#include <cstddef>

#include "metadata_editor.h"

// The batch's pass. Reports nothing; the editor is left with no file open.
void ConvertFileTags(IWMMetadataEditor* editor, LPCWSTR path);

inline constexpr int kFoldedAttributeCount = 3;
inline constexpr std::size_t kValueBufferUnits = 1024; // 2048 bytes

// The names the pass folds, in its order.
extern const LPCWSTR kFoldedAttributeNames[kFoldedAttributeCount];

// Why an attribute was not folded, or that it was.
enum class AttributeOutcome {
    Absent,     // no such attribute (or no file), or its size is 0
    TooLarge,   // larger than the value buffer, or than a WORD length; left unread
    ReadFailed, // the size query or the read failed otherwise
    NotText,    // not a string; left as it is
    Clean,      // read, and folding found nothing
    Folded,     // folding changed it (and, when writing, it was written back)
};

enum class PassMode { Write, Preview };

// What the pass saw, step by step, for callers that tell the user about it.
// `index` is the attribute's place in kFoldedAttributeNames. The value
// pointers are the pass's own buffer and are valid only during the call.
class PassObserver {
public:
    virtual void Opened(HRESULT /*result*/) {}
    virtual void GotHeaderInfo() {}
    // Absent, TooLarge, ReadFailed or NotText. `length` is what the size
    // query gave (0 when it failed, also for a value over 65535 bytes),
    // `type` what the last query set.
    virtual void Skipped(int /*index*/, AttributeOutcome /*why*/, WORD /*length*/,
                         WMT_ATTR_DATATYPE /*type*/) {}
    // A text value as read, before the fold.
    virtual void Read(int /*index*/, const WCHAR* /*value*/, WORD /*length*/) {}
    virtual void Clean(int /*index*/) {}
    virtual void Folded(int /*index*/, const WCHAR* /*value*/, WORD /*length*/) {}
    virtual void Written(int /*index*/, HRESULT /*result*/) {}
    // Folding changed a value of a protected file, which the editor refuses
    // to change: a refused write said so. Before Flushed.
    virtual void Protected() {}
    // Asked right before Flush, with the file's changes made: a failure keeps
    // Flush from being called and is told to Flushed as the save's result.
    virtual HRESULT Saving() { return S_OK; }
    virtual void Flushed(HRESULT /*result*/) {}

    virtual ~PassObserver() = default;
};

// The pass itself. In Preview mode the file is never saved: a folded value is
// set in the editor's copy only, so that the editor says what it would refuse
// (a protected file; a value its format leaves as it is), and Close forgets it.
void RunAttributePass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                      PassObserver& observer);
