// ID3v2 tags byte by byte for the ID3 editor's tests and fuzzer seeds: frames
// of each version, text in each encoding, unsynchronisation, a footer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace id3test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Syncsafe(std::uint32_t n) {
    return {std::uint8_t((n >> 21) & 0x7F), std::uint8_t((n >> 14) & 0x7F),
            std::uint8_t((n >> 7) & 0x7F), std::uint8_t(n & 0x7F)};
}

inline Bytes BigEndian(std::uint32_t n, int width) {
    Bytes out(width);
    for (int i = width - 1; i >= 0; --i, n >>= 8) out[i] = std::uint8_t(n);
    return out;
}

inline void Append(Bytes* to, const Bytes& more) { to->insert(to->end(), more.begin(), more.end()); }

// UTF-16 units as bytes in either order.
inline Bytes Utf16(const std::u16string& text, bool bigEndian) {
    Bytes out;
    for (char16_t c : text) {
        out.push_back(bigEndian ? std::uint8_t(c >> 8) : std::uint8_t(c));
        out.push_back(bigEndian ? std::uint8_t(c) : std::uint8_t(c >> 8));
    }
    return out;
}

inline Bytes Utf8(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A text frame's data in encoding 1 (UTF-16 with a byte order mark per value),
// with values NUL-separated.
inline Bytes Utf16Text(const std::vector<std::u16string>& values, bool bigEndian = false) {
    Bytes out{1};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) Append(&out, {0, 0});
        Append(&out, bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE});
        Append(&out, Utf16(values[i], bigEndian));
    }
    return out;
}

inline Bytes Utf8Text(const std::vector<std::string>& values) {
    Bytes out{3};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out.push_back(0);
        Append(&out, Utf8(values[i]));
    }
    return out;
}

inline Bytes Frame(int major, const std::string& id, const Bytes& data, std::uint16_t flags = 0,
                   bool plainSize = false) {
    Bytes out(id.begin(), id.end());
    if (major == 2) {
        Append(&out, BigEndian(static_cast<std::uint32_t>(data.size()), 3));
    } else {
        Append(&out, major == 3 || plainSize ? BigEndian(static_cast<std::uint32_t>(data.size()), 4)
                                             : Syncsafe(static_cast<std::uint32_t>(data.size())));
        Append(&out, BigEndian(flags, 2));
    }
    Append(&out, data);
    return out;
}

inline Bytes Unsynchronise(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF && (i + 1 == data.size() || data[i + 1] >= 0xE0 || data[i + 1] == 0))
            out.push_back(0);
    }
    return out;
}

// A whole tag: header, the body (frames and padding, unsynchronised for a 2.2
// or 2.3 tag with the flag), and a footer if asked.
inline Bytes Tag(int major, const std::vector<Bytes>& frames, std::size_t padding,
                 std::uint8_t flags = 0, bool footer = false) {
    Bytes body;
    for (const Bytes& frame : frames) Append(&body, frame);
    body.resize(body.size() + padding, 0);
    if (major < 4 && (flags & 0x80)) body = Unsynchronise(body);
    if (footer) flags |= 0x10;
    Bytes out{'I', 'D', '3', std::uint8_t(major), 0, flags};
    Append(&out, Syncsafe(static_cast<std::uint32_t>(body.size())));
    Append(&out, body);
    if (footer) {
        Bytes tail{'3', 'D', 'I'};
        tail.insert(tail.end(), out.begin() + 3, out.begin() + 10);
        Append(&out, tail);
    }
    return out;
}

// Bytes that stand for audio after the tag: MPEG frame headers and data.
inline Bytes Audio(std::size_t size = 4000) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = std::uint8_t(i % 417 == 0 ? 0xFF : i * 31 + 7);
    return out;
}

} // namespace id3test
