// UTF-8 and big-endian UTF-16 values to UTF-16 units and back.
#include "mp4_text.h"

#include "mp4_tree.h"
#include "utf8.h"

namespace mp4 {

namespace {

// Appends to `text` as it goes, so on failure the part before the bad sequence stays there. C3 A9
// gives (3 << 6) | 0x29, which is 0xE9.
bool DecodeUtf8(const std::uint8_t* p, std::size_t size, Text* text) {
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t lead = p[i];
        char32_t code;
        std::size_t length;
        // Leads 0x80 to 0xC1 are refused: they are continuation bytes or could only start an
        // overlong two-byte form. Leads above 0xF4 would pass 0x10FFFF.
        if (lead < 0x80) { code = lead; length = 1; }
        else if (lead >= 0xC2 && lead <= 0xDF) { code = lead & 0x1F; length = 2; }
        else if (lead >= 0xE0 && lead <= 0xEF) { code = lead & 0x0F; length = 3; }
        else if (lead >= 0xF0 && lead <= 0xF4) { code = lead & 0x07; length = 4; }
        else return false;
        // Tested before the continuation bytes are touched, so a sequence cut off by the end is
        // never read past it.
        if (length > size - i) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Refuses overlong forms, codes past 0x10FFFF and encoded surrogates, which would
        // otherwise become unpaired units.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code < 0x10000) {
            text->push_back(static_cast<WCHAR>(code));
        } else {
            // U+1F600 leaves 0xF600 after the subtraction, giving the units D83D and DE00.
            text->push_back(static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10)));
            text->push_back(static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        i += length;
    }
    return true;
}

bool IsHigh(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Calls `each` with every code point of the units; false at an unpaired surrogate.
template <typename Each>
bool ForEachCode(const WCHAR* units, std::size_t count, Each each) {
    for (std::size_t i = 0; i < count; ++i) {
        // Going through char16_t gives a value from 0 to 0xFFFF whatever type WCHAR is.
        const char32_t unit = static_cast<char16_t>(units[i]);
        if (IsHigh(unit) && i + 1 < count && IsLow(static_cast<char16_t>(units[i + 1]))) {
            // The reverse of the split in DecodeUtf8: D83D and DE00 give 0x10000 + 0xF400 + 0x200,
            // or 0x1F600.
            each(0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(units[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHigh(unit) || IsLow(unit)) {
            return false;
        } else {
            each(unit);
        }
    }
    return true;
}

} // namespace

bool DecodeText(std::uint32_t type, const std::uint8_t* bytes, std::size_t size, Text* text) {
    text->clear();
    if (type == kUtf8Type) return DecodeUtf8(bytes, size, text);
    if (type != kUtf16Type || size % 2 != 0) return false;
    for (std::size_t i = 0; i < size; i += 2)
        text->push_back(static_cast<WCHAR>((bytes[i] << 8) | bytes[i + 1]));
    // The walk does nothing with the codes; it only checks that the surrogates pair up.
    return ForEachCode(text->data(), text->size(), [](char32_t) {});
}

bool EncodeText(std::uint32_t type, const WCHAR* text, std::size_t units,
                std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    if (type == kUtf16Type) {
        for (std::size_t i = 0; i < units; ++i) {
            bytes->push_back(static_cast<std::uint8_t>(static_cast<char16_t>(text[i]) >> 8));
            bytes->push_back(static_cast<std::uint8_t>(text[i]));
        }
        // The bytes are already written by now, so on false the caller must discard them.
        return ForEachCode(text, units, [](char32_t) {});
    }
    if (type != kUtf8Type) return false;
    // Codes before an unpaired surrogate are already in `bytes` when this returns false.
    return ForEachCode(text, units, [&](char32_t code) {
        char out[kMostUtf8Bytes];
        const std::size_t length = EncodeUtf8(code, out);
        bytes->insert(bytes->end(), out, out + length);
    });
}

} // namespace mp4
