// Parsing an ID3v2 tag: the header, the extended header, the walk over the
// frames (with the 2.4 sizes that some writers store as plain integers), the
// padding and the footer, and the values of each text frame.
#include "id3_tag.h"

#include <cstring>

#include <metadata_editor.h>

#include "id3_bytes.h"
#include "id3_limits.h"
#include "id3_text.h"

namespace id3 {

namespace {

using bytes::ByteCursor;

// Turns the bytes of a whole tag into a Tag of offsets. TagSizeFrom gives the length the header
// states, and ParseTag, once that matches its input, sets up a FrameArea, passes any extended
// header, walks the frame headers and then reads each frame's flags and text. The walk counts in
// area positions, which FrameArea::TagOffset turns into tag offsets before they reach the model.
// Broken structure fails the whole parse, while text that cannot be read only puts a hold on its
// frame. ReadFrameFlags must run before ReadFrameText, which needs the hold and the extra bytes it
// sets.
constexpr std::uint8_t kUnsynchronisation = 0x80;
constexpr std::uint8_t kExtendedHeader = 0x40;
constexpr std::uint8_t kFooter = 0x10;

// The bytes after the header that the frames are read from: the tag's own,
// or for a 2.2 or 2.3 tag with unsynchronisation, the same undone, with the
// tag offset of each.
struct FrameArea {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t base = 0;              // the tag offset of data[0], when `rawAt` is empty
    std::vector<std::uint8_t> decoded; // for an unsynchronised tag
    std::vector<std::uint32_t> rawAt;  // tag offset of each decoded byte, plus the end

    // `at` may equal `size`, since `rawAt` has an entry for the end too. With `rawAt` empty and
    // base 10, area position 20 is tag offset 30.
    std::size_t TagOffset(std::size_t at) const { return rawAt.empty() ? base + at : rawAt[at]; }
};

bool IsFrameIdChar(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsTextFrame(const char* id, int major) {
    if (id[0] != 'T') return false;
    return std::strcmp(id, major == 2 ? "TXX" : "TXXX") != 0;
}

struct FrameHeader {
    char id[5] = {};
    std::size_t headerBytes = 0;
    std::size_t dataBytes = 0;
    std::uint16_t flags = 0;
};

// Padding and End both end a walk cleanly; Broken means that the bytes cannot be read with the
// sizes tried.
enum class Step { Frame, Padding, End, Broken };

// The frame header at `at`, or where the frames end.
Step ReadFrameHeader(const FrameArea& area, std::size_t at, int major, bool plainSizes,
                     FrameHeader* header) {
    if (at == area.size) return Step::End;
    // No frame id starts with a zero byte, so one here must begin the padding. A single other byte
    // further on makes the area Broken.
    if (area.data[at] == 0) {
        for (std::size_t i = at; i < area.size; ++i)
            if (area.data[i] != 0) return Step::Broken;
        return Step::Padding;
    }
    const std::size_t idBytes = major == 2 ? 3 : 4;
    // In 2.2 a header is 3 id bytes and 3 size bytes; later it is 4, 4 and 2 bytes of flags.
    header->headerBytes = major == 2 ? 6 : 10;
    if (area.size - at < header->headerBytes) return Step::Broken;
    ByteCursor cursor(area.data, at, area.size);
    for (std::size_t i = 0; i < idBytes; ++i) {
        const std::uint8_t c = area.data[at + i];
        if (!IsFrameIdChar(c)) return Step::Broken;
        header->id[i] = static_cast<char>(c);
    }
    header->id[idBytes] = 0;
    std::uint32_t size = 0;
    if (major == 2) {
        size = BigEndianAt(cursor, at + 3, 3);
    } else if (major == 3 || plainSizes) {
        // The same four bytes differ by reading: 00 00 01 01 is 257 as a plain integer but 129 as
        // a syncsafe one, with 7 bits a byte.
        size = BigEndianAt(cursor, at + 4, 4);
    } else if (!SyncsafeAt(cursor, at + 4, &size)) {
        return Step::Broken;
    }
    header->flags = major == 2 ? 0 : static_cast<std::uint16_t>(BigEndianAt(cursor, at + 8, 2));
    // Comparing with the room left, not adding to `at`, cannot overflow. In an area of 100 bytes,
    // a 10-byte header at 60 allows at most 30 bytes of data. An empty frame counts as Broken too.
    if (size == 0 || size > area.size - at - header->headerBytes) return Step::Broken;
    header->dataBytes = size;
    return Step::Frame;
}

// True if the frames, read with these sizes, fill the area to its end or to
// padding; `frames` then has them and `end` is where they end.
HRESULT WalkFrames(const FrameArea& area, std::size_t begin, int major, bool plainSizes,
                   std::vector<FrameHeader>* frames, std::vector<std::size_t>* starts,
                   std::size_t* end, bool* clean) {
    // ParseTag may walk twice with the same vectors, so what a failed first walk left must go.
    frames->clear();
    starts->clear();
    *clean = false;
    for (std::size_t at = begin;;) {
        FrameHeader header;
        const Step step = ReadFrameHeader(area, at, major, plainSizes, &header);
        // Broken frames still return S_OK with `clean` false and `end` untouched, so that the
        // caller can try the other sizes. It must test `clean` as well as the result.
        if (step == Step::Broken) return S_OK;
        if (step != Step::Frame) {
            *end = at;
            *clean = true;
            return S_OK;
        }
        if (frames->size() == kMaxFrames) return WMED_E_LIMIT;
        frames->push_back(header);
        starts->push_back(at);
        // The sizes were checked against the area, so `at` stops at its end at the latest, and it
        // grows on each turn because no frame is empty.
        at += header.headerBytes + header.dataBytes;
    }
}

// The extended header at the start of the area; `size` gets its length.
HRESULT ReadExtendedHeader(const FrameArea& area, int major, std::size_t* size, bool* checksum) {
    ByteCursor cursor(area.data, area.size);
    if (major == 3) {
        const std::uint32_t length = BigEndianAt(cursor, 0, 4); // without these four bytes
        const std::uint16_t flags = static_cast<std::uint16_t>(BigEndianAt(cursor, 4, 2));
        // The length leaves out its own four bytes: 6 covers the flags and the padding size, and
        // 10 adds a four-byte CRC, for 10 or 14 bytes in all. One test of the cursor here covers
        // both reads above.
        if (!cursor.ok() || (length != 6 && length != 10)) return WMED_E_DAMAGED;
        if ((flags & 0x7FFF) != 0 || ((flags & 0x8000) != 0) != (length == 10)) return WMED_E_DAMAGED;
        *checksum = (flags & 0x8000) != 0;
        *size = 4 + length;
        return *size <= area.size ? S_OK : WMED_E_DAMAGED;
    }
    std::uint32_t length = 0; // the whole extended header
    // Unlike 2.3, this length counts itself. The least is 6: four bytes of size, the count of flag
    // bytes and one flag byte.
    if (!SyncsafeAt(cursor, 0, &length) || length < 6 || length > area.size) return WMED_E_DAMAGED;
    const std::uint8_t flagBytes = cursor.U8At(4);
    const std::uint8_t flags = cursor.U8At(5);
    if (flagBytes != 1 || (flags & 0x8F) != 0) return WMED_E_DAMAGED;
    std::size_t at = 6;
    // Each flag that is set has its data, a length byte first, in flag order.
    const std::uint8_t kinds[3] = {0x40, 0x20, 0x10};
    // With flags 0x60, `at` goes from 6 to 7 past an empty item, then to 13 past the five CRC
    // bytes and their length, so the header must state exactly 13.
    const std::uint8_t lengths[3] = {0, 5, 1};
    for (int i = 0; i < 3; ++i) {
        if (!(flags & kinds[i])) continue;
        if (cursor.U8At(at) != lengths[i]) return WMED_E_DAMAGED;
        at += 1 + lengths[i];
    }
    if (!cursor.ok() || at != length) return WMED_E_DAMAGED;
    *checksum = (flags & 0x20) != 0;
    *size = length;
    return S_OK;
}

// What a frame's flags say about it: its hold, its extra bytes, whether its
// data is unsynchronised.
void ReadFrameFlags(const Tag& tag, Frame* frame) {
    // The order of the tests matters: ReadFrameText stops at the first three holds but reads on
    // for ReadOnly, so a frame that is both compressed and read-only must come out as Compressed.
    const std::uint16_t flags = frame->flags;
    if (tag.major == 3) {
        if (flags & 0x1F1F) frame->hold = Hold::UnknownFlags;
        else if (flags & 0x0080) frame->hold = Hold::Compressed;
        else if (flags & 0x0040) frame->hold = Hold::Encrypted;
        else if (flags & 0x2000) frame->hold = Hold::ReadOnly;
        if (flags & 0x0020) frame->extraBytes += 1; // group
        frame->unsynchronised = tag.unsynchronised;
    } else if (tag.major == 4) {
        if (flags & 0x8FB0) frame->hold = Hold::UnknownFlags;
        else if (flags & 0x0008) frame->hold = Hold::Compressed;
        else if (flags & 0x0004) frame->hold = Hold::Encrypted;
        else if (flags & 0x1000) frame->hold = Hold::ReadOnly;
        if (flags & 0x0040) frame->extraBytes += 1; // group
        if (flags & 0x0004) frame->extraBytes += 1; // encryption method
        // The data length takes four bytes, so a frame with flags 0x0041 has five extra bytes: one
        // for the group and four for the length.
        if (flags & 0x0001) {
            frame->extraBytes += 4;
            frame->dataLength = true;
        }
        // In 2.4 a frame can be unsynchronised by its own flag, even when the tag's flag is clear.
        frame->unsynchronised = tag.unsynchronised || (flags & 0x0002) != 0;
    } else {
        frame->unsynchronised = tag.unsynchronised;
    }
}

// The text of a text frame, as the frame's bytes [begin, end) of the area.
void ReadFrameText(const Tag& tag, const FrameArea& area, std::size_t begin, std::size_t end,
                   Frame* frame) {
    // The data under these holds cannot be read as plain text, so `text` and `values` stay empty.
    // A ReadOnly or Checksum frame still gets its values.
    if (frame->hold == Hold::UnknownFlags || frame->hold == Hold::Compressed ||
        frame->hold == Hold::Encrypted)
        return;
    // At least the encoding byte must follow the extra bytes: with five of those, the data needs
    // six bytes or more.
    if (end - begin < frame->extraBytes + 1) {
        frame->hold = Hold::Unreadable;
        return;
    }
    begin += frame->extraBytes;
    if (!area.rawAt.empty()) { // the whole tag is unsynchronised: the area is undone already
        frame->text.assign(area.data + begin, area.data + end);
        // One entry more than the text has bytes, so that RawOffset also works for the end of the
        // last value.
        frame->rawAt.assign(area.rawAt.begin() + begin, area.rawAt.begin() + end + 1);
    } else if (frame->unsynchronised && tag.major == 4) {
        // A 2.4 frame's size counts its stored bytes, so the area was left as it is and the
        // undoing is done here, frame by frame. The offsets in `at` count from `begin` and become
        // tag offsets below.
        std::vector<std::uint32_t> at;
        if (!Resynchronise(area.data + begin, end - begin, &frame->text, &at)) {
            frame->text.clear();
            frame->hold = Hold::Unreadable;
            return;
        }
        frame->rawAt.resize(at.size());
        for (std::size_t i = 0; i < at.size(); ++i)
            frame->rawAt[i] = static_cast<std::uint32_t>(area.TagOffset(begin) + at[i]);
    } else {
        frame->text.assign(area.data + begin, area.data + end);
        // The text lies in the tag byte for byte, so one offset serves and `rawAt` stays empty.
        frame->textAt = area.TagOffset(begin);
    }
    const std::uint8_t encoding = frame->text[0];
    // Encodings 2 and 3 came with 2.4, so a UTF-8 byte of 3 in a 2.3 tag is Unreadable. Testing
    // before the cast keeps `encoding` within its enum.
    if (encoding > 3 || (tag.major < 4 && encoding > 1)) {
        frame->hold = Hold::Unreadable;
        return;
    }
    frame->encoding = static_cast<Encoding>(encoding);
    SplitValues(frame, tag.major);
    // Latin1 is the weakest hold and gives way to ReadOnly or Checksum, if either is set already.
    if (frame->hold == Hold::None && frame->encoding == Encoding::Latin1) frame->hold = Hold::Latin1;
}

} // namespace

// Fewer than three bytes, or others than "ID3", mean no tag; a tag cut off within its header is
// damaged. A syncsafe body size of 00 00 02 01 is 257, which gives 267 bytes, or 277 with a
// footer. `size` is set on success only.
HRESULT TagSizeFrom(const std::uint8_t* header, std::size_t have, std::size_t* size) {
    if (have < 3 || std::memcmp(header, "ID3", 3) != 0) return WMED_E_NOT_ASF;
    if (have < kHeaderBytes) return WMED_E_DAMAGED;
    ByteCursor cursor(header, kHeaderBytes);
    const std::uint8_t major = header[3];
    if (major < 2 || major > 4 || header[4] == 0xFF) return WMED_E_DAMAGED;
    std::uint32_t body = 0;
    if (!SyncsafeAt(cursor, 6, &body)) return WMED_E_DAMAGED;
    *size = kHeaderBytes + body + (major == 4 && (header[5] & kFooter) ? kHeaderBytes : 0);
    return S_OK;
}

// Takes exactly one whole tag, no byte more or less. The model fills as the parse goes on, so it
// is complete only when S_OK comes back.
HRESULT ParseTag(const std::uint8_t* tag, std::size_t size, Tag* model) {
    model->Clear();
    std::size_t expected = 0;
    HRESULT hr = TagSizeFrom(tag, size, &expected);
    if (FAILED(hr)) return hr;
    if (expected != size) return WMED_E_DAMAGED;
    if (size > kMaxTagBytes) return WMED_E_LIMIT;
    model->major = tag[3];
    model->flags = tag[5];
    model->size = size;
    // The header flag bits that each version leaves undefined: 2.2 defines the top two, 2.3 the
    // top three and 2.4 the top four.
    const std::uint8_t undefined = model->major == 2 ? 0x3F : model->major == 3 ? 0x1F : 0x0F;
    // 2.2's compression flag names a scheme that was never defined.
    if ((model->flags & undefined) || (model->major == 2 && (model->flags & 0x40)))
        return WMED_E_DAMAGED;
    model->unsynchronised = (model->flags & kUnsynchronisation) != 0;
    model->footer = model->major == 4 && (model->flags & kFooter) != 0;
    // A 1034-byte tag with a footer has its padding end at 1024. The size check above means there
    // is room for both header and footer.
    model->paddingEnd = size - (model->footer ? kHeaderBytes : 0);
    if (model->footer) {
        const std::uint8_t* footer = tag + model->paddingEnd;
        // The footer repeats the header's version, flags and size after its own "3DI" mark, so
        // seven bytes must match.
        if (std::memcmp(footer, "3DI", 3) != 0 || std::memcmp(footer + 3, tag + 3, 7) != 0)
            return WMED_E_DAMAGED;
    }

    FrameArea area;
    area.base = kHeaderBytes;
    // Before 2.4, unsynchronisation runs over all that follows the header, extended header
    // included, so it must be undone before any size in there is used.
    if (model->unsynchronised && model->major < 4) {
        if (!Resynchronise(tag + kHeaderBytes, model->paddingEnd - kHeaderBytes, &area.decoded,
                           &area.rawAt))
            return WMED_E_DAMAGED;
        for (std::uint32_t& at : area.rawAt) at += kHeaderBytes;
        // `data` points into the area's own `decoded`, which must not be resized from here on.
        area.data = area.decoded.data();
        area.size = area.decoded.size();
    } else {
        area.data = tag + kHeaderBytes;
        area.size = model->paddingEnd - kHeaderBytes;
    }

    std::size_t begin = 0;
    bool checksum = false;
    if (model->major > 2 && (model->flags & kExtendedHeader)) {
        hr = ReadExtendedHeader(area, model->major, &begin, &checksum);
        if (FAILED(hr)) return hr;
    }
    model->framesBegin = area.TagOffset(begin);

    std::vector<FrameHeader> headers;
    std::vector<std::size_t> starts;
    std::size_t end = 0;
    bool clean = false;
    hr = WalkFrames(area, begin, model->major, false, &headers, &starts, &end, &clean);
    if (FAILED(hr)) return hr;
    // The plain reading is only a second try, for 2.4 tags whose syncsafe sizes do not lead to a
    // clean end. Sizes below 128 are the same both ways, so a tag with only such frames passes the
    // first walk.
    if (!clean && model->major == 4) {
        hr = WalkFrames(area, begin, model->major, true, &headers, &starts, &end, &clean);
        if (FAILED(hr)) return hr;
        model->plainFrameSizes = clean;
    }
    if (!clean) return WMED_E_DAMAGED;
    model->framesEnd = area.TagOffset(end);

    std::size_t values = 0;
    model->frames.resize(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const FrameHeader& header = headers[i];
        Frame& frame = model->frames[i];
        std::memcpy(frame.id, header.id, sizeof frame.id);
        const std::size_t dataBegin = starts[i] + header.headerBytes;
        const std::size_t dataEnd = dataBegin + header.dataBytes;
        frame.offset = area.TagOffset(starts[i]);
        frame.end = area.TagOffset(dataEnd);
        frame.flags = header.flags;
        if (model->major == 4 && std::strcmp(frame.id, "SEEK") == 0) model->seekFrame = true;
        ReadFrameFlags(*model, &frame);
        // Set before the text is read, so that Unreadable can still replace it but Latin1 cannot.
        if (checksum && frame.hold == Hold::None) frame.hold = Hold::Checksum;
        frame.isText = IsTextFrame(frame.id, model->major);
        if (!frame.isText) continue;
        ReadFrameText(*model, area, dataBegin, dataEnd, &frame);
        // The limit is on the values of the whole tag, not of one frame.
        values += frame.values.size();
        if (values > kMaxValues) return WMED_E_LIMIT;
    }
    return S_OK;
}

// `text` must hold at least its encoding byte, which is why values start at 1. Old values are
// dropped first, so it can be called again after the text changes.
void SplitValues(Frame* frame, int major) {
    (void)major;
    frame->values.clear();
    const std::vector<std::uint8_t>& text = frame->text;
    const std::size_t n = text.size();
    if (frame->encoding == Encoding::Latin1 || frame->encoding == Encoding::Utf8) {
        std::size_t start = 1;
        // `i` runs on to `n` so that a last value without a terminator is closed too. The bytes 03
        // 41 00 42 give [1, 2) and [3, 4); 03 41 00 gives only [1, 2), as nothing follows its
        // terminator.
        for (std::size_t i = 1; i <= n; ++i) {
            if (i < n && text[i] != 0) continue;
            if (i < n || start < n) frame->values.push_back({start, i, false});
            start = i + 1;
        }
        if (frame->encoding == Encoding::Utf8)
            for (const TextValue& value : frame->values)
                if (!IsWellFormedUtf8(text.data() + value.begin, value.end - value.begin)) {
                    frame->hold = Hold::Unreadable;
                    break;
                }
        return;
    }
    // An even count of bytes after the encoding byte keeps `text[i + 1]` in range and lets `i`
    // land exactly on `n`.
    if ((n - 1) % 2 != 0) {
        frame->hold = Hold::Unreadable;
        return;
    }
    std::size_t start = 1;
    // Stepping by whole units keeps zeros of two neighbours from passing for a terminator, as in
    // 41 00 00 01, which is U+0041 and U+0100 in little-endian order.
    for (std::size_t i = 1; i <= n; i += 2) {
        if (i < n && (text[i] != 0 || text[i + 1] != 0)) continue;
        if (i < n || start < n) {
            TextValue value{start, i, frame->encoding == Encoding::Utf16Be};
            // Each value that is not empty needs its own byte order mark, which is then left out
            // of its range: 01 FF FE 41 00 00 00 gives [3, 5).
            if (frame->encoding == Encoding::Utf16 && i > start) {
                if (i - start >= 2 && text[start] == 0xFF && text[start + 1] == 0xFE) {
                    value.bigEndian = false;
                } else if (i - start >= 2 && text[start] == 0xFE && text[start + 1] == 0xFF) {
                    value.bigEndian = true;
                } else {
                    frame->hold = Hold::Unreadable; // no byte order mark
                    // One value without a mark drops those already found, so the frame has no
                    // values at all.
                    frame->values.clear();
                    return;
                }
                value.begin += 2;
            }
            frame->values.push_back(value);
        }
        start = i + 2;
    }
}

} // namespace id3
