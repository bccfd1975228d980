// UTF-8 values to UTF-16 and back, refusing anything that would not round-trip.
#include "comment_text.h"

#include <utf8.h>

namespace vorbis {

// Converts text between UTF-8 and UTF-16, one code point per loop step. Each direction clears its
// output first and returns false at the first malformed sequence, leaving there what was converted
// before it. Empty input succeeds with empty output.
bool DecodeUtf8(std::string_view bytes, std::basic_string<WCHAR>* units) {
    units->clear();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            units->push_back(static_cast<WCHAR>(lead));
            ++i;
            continue;
        }
        std::size_t length;
        char32_t code, least;
        if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; least = 0x80; }
        else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; least = 0x800; }
        else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07; least = 0x10000; }
        else return false;
        if (size - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below its
        // least of 0x800, and F4 90 80 80 to 0x110000.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            // U+1F600 leaves 0xF600 after the subtraction, which splits into 0x3D and 0x200 and
            // gives the pair D83D DE00.
            units->push_back(static_cast<WCHAR>(0xD800 + (code >> 10)));
            units->push_back(static_cast<WCHAR>(0xDC00 + (code & 0x3FF)));
        } else {
            units->push_back(static_cast<WCHAR>(code));
        }
        i += length;
    }
    return true;
}

bool EncodeUtf8(std::basic_string_view<WCHAR> units, std::string* bytes) {
    bytes->clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            // The increment consumes the low surrogate, so the loop does not meet it again as an
            // unpaired one.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        ::EncodeUtf8(code, bytes);
    }
    return true;
}

} // namespace vorbis
