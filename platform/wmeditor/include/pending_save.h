// Our own interface of the metadata editor beside IWMHeaderValues: what the
// next Flush will write, asked before it, so that a caller can keep a record
// of the change (tarnwick-fold's journal) before the file is touched. A save
// that keeps every length is described by the spans it writes in place; Flush
// then writes exactly these spans (and the equal bytes between them) after its
// usual check that the file is still the one read. A save that writes the file
// anew is described by the one run of bytes it replaces. Get it from the
// editor with QueryInterface(IID_IWMPendingSave).
#pragma once

#include <cstdint>

#include "metadata_editor.h"

// The file as Flush will check it before writing: its identity (device and
// inode; on Windows volume serial number and file index) and size.
struct WMED_FILE_IDENTITY {
    std::uint64_t device;
    std::uint64_t file;
    std::uint64_t size;
};

// A run of bytes that the save changes: at `offset` in the file, `length`
// bytes that now read `before` and will read `written`. The pointers stay
// valid until the next edit, Flush or Close.
struct WMED_PENDING_SPAN {
    std::uint64_t offset;
    DWORD length;
    const BYTE* before;
    const BYTE* written;
};

// The run of bytes that a save writing the file anew replaces: the new file
// holds the old file's bytes before `offset`, then the `writtenLength` bytes at
// `written`, then the old file's bytes from `offset + beforeLength` to its end.
// `before` holds the old file's `beforeLength` bytes at `offset`, as read. The
// pointers stay valid until the next edit, Flush or Close.
struct WMED_PENDING_REWRITE {
    std::uint64_t offset;
    std::uint64_t beforeLength;
    std::uint64_t writtenLength;
    const BYTE* before;
    const BYTE* written;
};

struct IWMPendingSave : public IUnknown {
    // Describes the changes since Open or the last Flush: *spanCount spans, in
    // increasing offset, none touching another, and the file's identity;
    // *spanCount 0 when nothing would be written. WMED_E_UNSUPPORTED when the
    // save would not be in place (a length changed). A failure to take the
    // file's identity is WMED_E_WRITE with its cause, as Flush's would be.
    virtual HRESULT STDMETHODCALLTYPE GetPendingSave(WMED_FILE_IDENTITY* identity,
                                                     DWORD* spanCount) = 0;
    // The span at `index` of the last GetPendingSave.
    virtual HRESULT STDMETHODCALLTYPE GetPendingSpan(DWORD index, WMED_PENDING_SPAN* span) = 0;
    // For a save that GetPendingSave called not in place: the file's identity
    // and size as Flush will check them, and the one run of bytes the new file
    // replaces. WMED_E_UNSUPPORTED when the save is not one such replacement
    // (or would be in place, or writes nothing).
    virtual HRESULT STDMETHODCALLTYPE GetPendingRewrite(WMED_FILE_IDENTITY* identity,
                                                        WMED_PENDING_REWRITE* rewrite) = 0;
};

// {3C0D5B1E-7A42-4E0B-9F6D-2B8E1C4A7D93}
inline constexpr IID IID_IWMPendingSave = {
    0x3C0D5B1E, 0x7A42, 0x4E0B, {0x9F, 0x6D, 0x2B, 0x8E, 0x1C, 0x4A, 0x7D, 0x93}};
