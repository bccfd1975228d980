// Our own interface of the metadata editor, beside the platform's: a walk over
// every value of the open file's header, where each one lies, and a way to set
// a text value by its place. It reaches every copy of a name (in any object,
// at any stream, in any letter case) and values of any size, where
// GetAttributeByName gives the first copy of an exact name and at most 65535
// bytes. Get it from the editor with QueryInterface(IID_IWMHeaderValues).
#pragma once

#include "metadata_editor.h"

// The object that holds a value.
enum WMED_VALUE_OBJECT {
    WMED_IN_CONTENT_DESCRIPTION = 0,
    WMED_IN_EXTENDED_CONTENT_DESCRIPTION = 1,
    WMED_IN_METADATA = 2,
    WMED_IN_METADATA_LIBRARY = 3,
    // Not ASF: an ID3v2 frame (`copy`: which frame of that id, in tag order;
    // `record`: which of its values).
    WMED_IN_ID3_FRAME = 4,
    // Not ASF: a field of an ID3v1 tag, never changed (`record`: 0 title,
    // 1 artist, 2 album).
    WMED_IN_ID3V1_TAG = 5,
    // Not ASF: a Vorbis comment field of a FLAC, Ogg Vorbis or Opus file
    // (`copy`: which field of that name, in list order; `record`: the field's
    // place in the list).
    WMED_IN_VORBIS_COMMENT = 6,
    // Not ASF: a data atom of an MP4 item in moov/udta/meta/ilst (`copy`:
    // which item of that type, in file order; `record`: which of its data
    // atoms).
    WMED_IN_MP4_ITEM = 7,
    // Not ASF: an ID3v2 tag after the first one (appended at the end, or where
    // a SEEK frame points), never changed (`copy`: which such tag; `record`:
    // which value of its frame).
    WMED_IN_ID3_LATER_TAG = 8,
};

// Where a value lies in the header.
struct WMED_VALUE_PLACE {
    WMED_VALUE_OBJECT object;
    WORD copy;     // which object of that kind, in header order: 0 for the first
    WORD stream;   // 0 for the file level
    WORD language; // the Metadata Library's language index, else 0
    DWORD record;  // its place in the object; a Content Description field: 0..4
};

struct IWMHeaderValues : public IUnknown {
    // *isProtected is TRUE if the header belongs to a protected file (see
    // WMED_E_PROTECTED): its values can be read but not set.
    virtual HRESULT STDMETHODCALLTYPE IsProtected(BOOL* isProtected) = 0;
    // The number of values in the header: the five Content Description fields
    // of each Content Description object, and every Extended Content
    // Description descriptor and Metadata and Metadata Library record.
    virtual HRESULT STDMETHODCALLTYPE GetValueCount(DWORD* count) = 0;
    // The value at `index` (0 to the count less one, in header order). Sets
    // *place. The name, as stored without its trailing NULs, goes to `name`
    // with a NUL after it; *nameUnits is the buffer's size in units on entry
    // and the name's length without the NUL on return. The value's bytes go to
    // `value`; *length is the buffer's size on entry and the value's on
    // return. A null `name` or `value` only sets the size; a buffer too small
    // gives WMED_E_BUFFER_TOO_SMALL with the size set. A stored type with no
    // name at the interface gives WMED_E_BAD_VALUE after the place and name;
    // a name of an odd number of bytes gives WMED_E_BAD_NAME after them.
    virtual HRESULT STDMETHODCALLTYPE GetValue(DWORD index, WMED_VALUE_PLACE* place, WCHAR* name,
                                               DWORD* nameUnits, WMT_ATTR_DATATYPE* type,
                                               BYTE* value, DWORD* length) = 0;
    // *index is the value that GetAttributeByName finds for that stream and
    // exact name; WMED_E_NOT_FOUND if it finds none.
    virtual HRESULT STDMETHODCALLTYPE FindValue(WORD stream, LPCWSTR name, DWORD* index) = 0;
    // Replaces the text value at `index` with `length` bytes, which must be its
    // present length, so the header keeps its layout. WMED_E_BAD_VALUE for a
    // value that is not text or another length; WMED_E_PROTECTED for a
    // protected file. Flush writes it.
    virtual HRESULT STDMETHODCALLTYPE SetTextValue(DWORD index, const BYTE* value,
                                                   DWORD length) = 0;
};

// SetTextValue's answers, beside WMED_E_BAD_VALUE and WMED_E_PROTECTED, for a
// value that a format's editor must leave as it is, though the value itself
// could be set: the file is not changed for it.
// The value lies in an ID3v2 frame marked read-only.
#define WMED_E_LEFT_READ_ONLY WMED_HRESULT(0x20)
// The change would need the tag's unsynchronisation redone (ID3v2).
#define WMED_E_LEFT_UNSYNCHRONISED WMED_HRESULT(0x21)
// The change needs room that the tag does not give (an ID3v2 tag with a footer
// has no padding).
#define WMED_E_LEFT_NO_ROOM WMED_HRESULT(0x22)
// The tag's checksum covers the value (an ID3v2 extended header's CRC).
#define WMED_E_LEFT_CHECKSUM WMED_HRESULT(0x23)
// GetValue's answer for a field of an ID3v1 tag with bytes above 0x7F: its
// encoding is not known (ISO-8859-1 by the standard, often Shift-JIS), so it
// is neither read nor changed.
#define WMED_E_LEFT_ID3V1 WMED_HRESULT(0x24)
// SetTextValue's answer for a value that a format's editor must leave as it
// is: an Opus comment header ends in data to keep where it is, so the bytes
// a fold frees cannot become padding.
#define WMED_E_LEFT_KEPT_DATA WMED_HRESULT(0x25)
// The change of size fits no free atom of an MP4 file, and the file cannot be
// rewritten with its offsets kept right (a fragmented file, sample auxiliary
// offsets, or a moov past the editor's limit).
#define WMED_E_LEFT_NO_REWRITE WMED_HRESULT(0x26)
// SetTextValue's answer for a value of an ID3v2 tag after the first one (at
// the end of the file, or where a SEEK frame points): only the first is ever
// changed.
#define WMED_E_LEFT_LATER_TAG WMED_HRESULT(0x27)
// GetValue's answers for an ID3v2 frame whose text cannot be read because it
// is compressed, or encrypted: it is left as it is.
#define WMED_E_LEFT_COMPRESSED WMED_HRESULT(0x28)
#define WMED_E_LEFT_ENCRYPTED WMED_HRESULT(0x29)

// {F906D8C5-0568-45A5-A1DA-6E55C4A1E85E}
inline constexpr IID IID_IWMHeaderValues = {
    0xF906D8C5, 0x0568, 0x45A5, {0xA1, 0xDA, 0x6E, 0x55, 0xC4, 0xA1, 0xE8, 0x5E}};
