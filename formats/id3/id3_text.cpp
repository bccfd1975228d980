// ISO-8859-1, UTF-16 in either byte order and UTF-8, as ID3v2 frames store
// them, to UTF-16 code units and back.
#include "id3_text.h"

namespace id3 {

// Checks UTF-8 and converts single values between the encodings of ID3v2 and UTF-16 units.
// SplitValues runs IsWellFormedUtf8 over a UTF-8 frame's values, and DecodeValue relies on that
// check instead of repeating it; EncodeValue turns units back into bytes. The functions share no
// state, and both converters clear their output first. Byte order marks and terminators are
// neither read nor written here, so the caller gives the byte order and keeps those bytes itself.
bool IsWellFormedUtf8(const std::uint8_t* text, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t lead = text[i];
        std::size_t length;
        std::uint32_t min, value;
        if (lead < 0x80) { ++i; continue; }
        // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF, so
        // they are no lead bytes. `min` is the least value that needs this length.
        if (lead >= 0xC2 && lead <= 0xDF) { length = 2; min = 0x80; value = lead & 0x1F; }
        else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; min = 0x800; value = lead & 0x0F; }
        else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; min = 0x10000; value = lead & 0x07; }
        else return false;
        if (size - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
            value = (value << 6) | (text[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0, below its `min` of 0x800, and F4 90 80 80 to 0x110000, so both
        // fail here although their bytes have the right pattern.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

void DecodeValue(const std::uint8_t* text, std::size_t size, Encoding encoding, bool bigEndian,
                 std::vector<WCHAR>* units) {
    units->clear();
    switch (encoding) {
    case Encoding::Latin1:
        for (std::size_t i = 0; i < size; ++i) units->push_back(static_cast<WCHAR>(text[i]));
        return;
    case Encoding::Utf16:
    case Encoding::Utf16Be:
        // An odd last byte is dropped, not read past.
        for (std::size_t i = 0; i + 1 < size; i += 2)
            units->push_back(static_cast<WCHAR>(bigEndian ? (text[i] << 8) | text[i + 1]
                                                          : text[i] | (text[i + 1] << 8)));
        return;
    case Encoding::Utf8:
        for (std::size_t i = 0; i < size;) {
            const std::uint8_t lead = text[i];
            std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (length > size - i) length = size - i; // not well-formed: not reached
            // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (text[i + k] & 0x3F);
            if (value >= 0x10000) {
                // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten,
                // 0x200, give DE00.
                value -= 0x10000;
                units->push_back(static_cast<WCHAR>(0xD800 + (value >> 10)));
                units->push_back(static_cast<WCHAR>(0xDC00 + (value & 0x3FF)));
            } else {
                units->push_back(static_cast<WCHAR>(value));
            }
            i += length;
        }
        return;
    }
}

bool EncodeValue(const WCHAR* units, std::size_t count, Encoding encoding, bool bigEndian,
                 std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    switch (encoding) {
    case Encoding::Latin1:
        return false;
    case Encoding::Utf16:
    case Encoding::Utf16Be:
        for (std::size_t i = 0; i < count; ++i) {
            const auto hi = static_cast<std::uint8_t>(units[i] >> 8);
            const auto lo = static_cast<std::uint8_t>(units[i] & 0xFF);
            bytes->push_back(bigEndian ? hi : lo);
            bytes->push_back(bigEndian ? lo : hi);
        }
        return true;
    case Encoding::Utf8:
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t c = units[i];
            // A high surrogate counts only with a low one after it, and the pair is consumed
            // together. Any other surrogate returns false, with the bytes of the units before it
            // still in `bytes`.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                return false;
            }
            // The shortest form is chosen, as IsWellFormedUtf8 demands: U+00E9 becomes C3 A9.
            if (c < 0x80) {
                bytes->push_back(static_cast<std::uint8_t>(c));
            } else if (c < 0x800) {
                bytes->push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
                bytes->push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                bytes->push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
                bytes->push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
                bytes->push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
            } else {
                bytes->push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
                bytes->push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
                bytes->push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
                bytes->push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
            }
        }
        return true;
    }
    return false;
}

} // namespace id3
