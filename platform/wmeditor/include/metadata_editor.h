// The Windows Media metadata editor: our own declarations of the interfaces that
// Tarnwick calls, with the platform's names and attribute types, and our own ASF
// editor behind them (the same on Linux and on Windows).
//
// Only the operations that Tarnwick needs are declared. The editor works on the
// header of one file at a time: Open reads it, GetAttributeByName and
// SetAttribute work on the copy in memory, Flush writes the changes to the file,
// Close forgets the file.
#pragma once

#include <windows.h>
#ifdef _WIN32
#include <unknwn.h> // IUnknown (windows.h leaves it out with WIN32_LEAN_AND_MEAN)
#endif

// Attribute value types at the interface. A text value is UTF-16 and its length,
// in bytes, counts its terminating NUL when the file stores one. A BOOL is 4 bytes
// here, whatever its size in the file.
enum WMT_ATTR_DATATYPE {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
};

struct IWMMetadataEditor : public IUnknown {
    // Opens the file at a NUL-terminated UTF-16 path and reads its header.
    // Fails, and leaves no file open, if a file is already open or the file
    // cannot be read as an ASF file (see the WMED_E_ codes below).
    virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) = 0;
    // Forgets the open file and any change not flushed. WMED_E_NO_FILE if none.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Writes the changed values into the file. S_OK with nothing written if no
    // value changed.
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
};

struct IWMHeaderInfo : public IUnknown {
    // Finds the attribute by its exact name; stream 0 is the file level.
    // With a null value pointer it copies nothing and sets *type, and *length
    // to the value's size in bytes. Otherwise *length is the buffer's size on
    // entry; the value is copied, and *type and *length are set.
    virtual HRESULT STDMETHODCALLTYPE GetAttributeByName(WORD* streamNumber, LPCWSTR name,
                                                         WMT_ATTR_DATATYPE* type, BYTE* value,
                                                         WORD* length) = 0;
    // Replaces the attribute's value in the editor's copy of the header, or adds
    // the attribute if the file has none of that name.
    virtual HRESULT STDMETHODCALLTYPE SetAttribute(WORD streamNumber, LPCWSTR name,
                                                   WMT_ATTR_DATATYPE type, const BYTE* value,
                                                   WORD length) = 0;
};

struct IWMHeaderInfo3 : public IWMHeaderInfo {};

inline constexpr IID IID_IWMMetadataEditor = {
    0x96406BD9, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
inline constexpr IID IID_IWMHeaderInfo = {
    0x96406BDA, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
inline constexpr IID IID_IWMHeaderInfo3 = {
    0x15CC68E3, 0x27CC, 0x4ECD, {0xB2, 0x22, 0x3F, 0x5D, 0x02, 0xD8, 0x0B, 0xD5}};

// Creates an editor with no file open. *editor holds one reference.
HRESULT WMCreateEditor(IWMMetadataEditor** editor);

// The editor's failures. Severity error, customer bit, facility ITF.
#define WMED_HRESULT(code) ((HRESULT)(0xA0040000UL | (code)))
// Open while a file is open.
#define WMED_E_FILE_OPEN WMED_HRESULT(0x01)
// An attribute operation, Flush or Close with no file open.
#define WMED_E_NO_FILE WMED_HRESULT(0x02)
// The file cannot be opened or read: absent, no permission, an I/O error (with
// its cause, see WMED_CAUSE_ below).
#define WMED_E_CANNOT_READ WMED_HRESULT(0x03)
// The path names a folder, a FIFO, a device or anything else but a regular file.
#define WMED_E_NOT_REGULAR_FILE WMED_HRESULT(0x04)
// The path cannot be turned into a file-system name without loss.
#define WMED_E_BAD_PATH WMED_HRESULT(0x05)
// The file does not begin with an ASF Header Object: not a media file.
#define WMED_E_NOT_ASF WMED_HRESULT(0x06)
// The header is truncated, or a size or count in it runs past its object or the
// file, or it breaks the format's rules in a way that makes it unsafe to edit.
#define WMED_E_DAMAGED WMED_HRESULT(0x07)
// The header is larger, or holds more objects or attributes, than the editor
// takes (limits in asf_limits.h).
#define WMED_E_LIMIT WMED_HRESULT(0x08)
// No attribute of that name at that stream.
#define WMED_E_NOT_FOUND WMED_HRESULT(0x09)
// The value is larger than the caller's buffer; *length is set to its size.
#define WMED_E_BUFFER_TOO_SMALL WMED_HRESULT(0x0A)
// The value is too large for a WORD length.
#define WMED_E_VALUE_TOO_LARGE WMED_HRESULT(0x0B)
// The type or length is not one that the attribute's object can store.
#define WMED_E_BAD_VALUE WMED_HRESULT(0x0C)
// The attribute cannot be added to this file (for example a stream-level one).
#define WMED_E_UNSUPPORTED WMED_HRESULT(0x0D)
// The file on disk changed since Open (its identity, size or header bytes);
// nothing was written.
#define WMED_E_CHANGED_ON_DISK WMED_HRESULT(0x0E)
// Writing the changes failed. The file keeps its old contents, except after a
// torn in-place write whose undo failed too (a short write, then a full disk):
// then the span being written may hold part of the new bytes.
#define WMED_E_WRITE WMED_HRESULT(0x0F)
// WMED_E_CANNOT_READ and WMED_E_WRITE carry in bits 8..15 the cause that the
// system gave, where it is one of these; WmedFailure takes it off again.
#define WMED_CAUSE_NONE 0x00          // another cause, or none known
#define WMED_CAUSE_ACCESS_DENIED 0x01 // permission denied
#define WMED_CAUSE_NOT_PERMITTED 0x02 // operation not permitted (an immutable file)
#define WMED_CAUSE_READ_ONLY 0x03     // a read-only file system or medium
#define WMED_CAUSE_DISK_FULL 0x04     // no space left on the disk, or over the quota
#define WMED_CAUSE_IN_USE 0x05        // locked or in use by another program
#define WMED_CAUSE_DEVICE_ERROR 0x06  // an input/output error of the disk or device
#define WMED_WITH_CAUSE(failure, cause) ((HRESULT)((failure) | ((cause) << 8)))

// The editor's failure without its cause; any other result as it is.
inline HRESULT WmedFailure(HRESULT hr) {
    const unsigned long bits = static_cast<unsigned long>(hr);
    return (bits & 0xFFFF0000UL) == 0xA0040000UL ? (HRESULT)(bits & ~0xFF00UL) : hr;
}
// The cause that a failure of the editor carries, or WMED_CAUSE_NONE.
inline unsigned WmedCause(HRESULT hr) {
    return WmedFailure(hr) == hr ? WMED_CAUSE_NONE
                                 : static_cast<unsigned>((static_cast<unsigned long>(hr) >> 8) & 0xFF);
}

// The header belongs to a protected file: it holds a Digital Signature, Content
// Encryption or Extended Content Encryption Object, or an Advanced Content
// Encryption Object in its Header Extension. Its values can be read, but
// SetAttribute refuses every change, so Flush never writes such a file: a
// changed byte of a signed header could leave it unplayable for good.
#define WMED_E_PROTECTED WMED_HRESULT(0x10)
// IWMHeaderValues::GetValue: the value's stored name has an odd number of
// bytes, so it is not well-formed UTF-16 and names nothing. The place and the
// name's whole units are set.
#define WMED_E_BAD_NAME WMED_HRESULT(0x11)
