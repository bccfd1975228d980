// UTF-16 values as UTF-8 for the tool's output.
#include "utf16.h"

#include "utf8.h"

char32_t NextCodePoint(const WCHAR* text, std::size_t units, std::size_t* at) {
    // The caller must keep *at below `units`: this first read is not checked.
    const char32_t unit = static_cast<char16_t>(text[(*at)++]);
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit <= 0xDBFF && *at < units) {
        const char32_t next = static_cast<char16_t>(text[*at]);
        if (next >= 0xDC00 && next <= 0xDFFF) {
            ++*at;
            // For D83D DE00: 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        }
    }
    // Only the lone unit has been consumed, so the next call decodes the unit after it afresh.
    return 0xFFFD;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    EncodeUtf8(code, &out);
}
