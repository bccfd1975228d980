// An ID3v2 tag (2.2, 2.3 or 2.4) at the start of a file, parsed into offsets:
// its header, extended header, frames, padding and footer, and for each text
// frame its values. Every size is checked against the tag's bytes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace id3 {

inline constexpr std::size_t kHeaderBytes = 10; // and a footer's

enum class Encoding : std::uint8_t { Latin1 = 0, Utf16 = 1, Utf16Be = 2, Utf8 = 3 };

// Why a text frame's values are left as they are.
enum class Hold : std::uint8_t {
    None,
    Latin1,         // ISO-8859-1 cannot hold what folding changes
    Compressed,
    Encrypted,
    ReadOnly,       // the frame's read-only flag
    UnknownFlags,   // frame flags the format does not define
    Unreadable,     // its text is not well-formed in its encoding
    Checksum,       // the extended header holds a CRC of the frames
};

// One value of a text frame: bytes [begin, end) of the frame's text, after any
// byte order mark and before its terminator.
struct TextValue {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool bigEndian = false; // UTF-16
};

struct Frame {
    char id[5] = {};
    std::size_t offset = 0;      // its header, in the tag
    std::size_t end = 0;         // just past it, in the tag
    std::uint16_t flags = 0;     // 2.3 and 2.4
    std::size_t extraBytes = 0;  // after the header: the group byte, the data length (2.4)
    bool dataLength = false;     // 2.4: a data length indicator among the extra bytes
    bool isText = false;         // a text frame (T..., not TXXX/TXX)
    bool unsynchronised = false; // its text is stored unsynchronised
    Hold hold = Hold::None;
    Encoding encoding = Encoding::Latin1;
    // Text frames only: the frame's data from its encoding byte, with any
    // unsynchronisation undone; and where each byte of it lies in the tag,
    // plus the end: empty when it lies whole from `textAt`.
    std::vector<std::uint8_t> text;
    std::vector<std::uint32_t> rawAt;
    std::size_t textAt = 0;
    std::vector<TextValue> values;

    std::size_t RawOffset(std::size_t i) const { return rawAt.empty() ? textAt + i : rawAt[i]; }
};

struct Tag {
    int major = 0;                 // 2, 3 or 4
    std::uint8_t flags = 0;
    std::size_t size = 0;          // the whole tag: header, frames, padding, footer
    bool footer = false;           // 2.4
    bool unsynchronised = false;   // the header's flag
    bool plainFrameSizes = false;  // 2.4 frame sizes written as plain integers (a known writer's fault)
    bool seekFrame = false;        // a SEEK frame: another tag later in the file
    std::size_t framesBegin = 0;   // after the header and any extended header
    std::size_t framesEnd = 0;     // where the padding begins
    std::size_t paddingEnd = 0;    // where the footer begins, or the tag ends
    std::vector<Frame> frames;     // in tag order

    void Clear() { *this = Tag(); }
};

// The size of the whole tag that the ten bytes at `header` begin, footer
// included. WMED_E_NOT_ASF if they begin no ID3v2 tag, WMED_E_DAMAGED for a
// version or size no tag has.
HRESULT TagSizeFrom(const std::uint8_t* header, std::size_t have, std::size_t* size);

// Parses the `size` bytes of a whole tag. WMED_E_DAMAGED for anything it
// cannot read whole and safely, WMED_E_LIMIT above the limits of id3_limits.h.
HRESULT ParseTag(const std::uint8_t* tag, std::size_t size, Tag* model);

// Finds the values of a text frame whose `text` and `encoding` are set;
// sets its hold to Unreadable if its text is not well-formed.
void SplitValues(Frame* frame, int major);

} // namespace id3
