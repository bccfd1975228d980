/*
 * Converts paths between UTF-16 and UTF-8 one code point at a time, with undecodable bytes carried
 * as lone low surrogates. Towards UTF-16, DecodeOne decides what is valid and each byte it refuses
 * is escaped alone. Towards UTF-8, escapes become bytes again, and a path that held one is
 * converted back and compared, so that direction depends on the other. Both clear their output
 * first and stop at the terminating zero.
 */
#include "text_path.h"

#include <cstdint>

namespace wmeditor {

namespace {

// The lead byte takes the top bits and each later byte six more: U+20AC becomes E2 82 AC.
// Surrogates are not checked here; the caller must keep them out.
void AppendUtf8(std::string* out, std::uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `s` and its code point, or 0.
int DecodeOne(const unsigned char* s, std::uint32_t* cp) {
    const unsigned char b = s[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    // C0 and C1 could only begin overlong forms. The tests run left to right and the terminating
    // zero is no continuation byte, so a sequence cut off by the end of the string is never read
    // past it.
    if (b >= 0xC2 && b <= 0xDF && IsContinuation(s[1])) {
        *cp = ((b & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && IsContinuation(s[1]) && IsContinuation(s[2])) {
        if (b == 0xE0 && s[1] < 0xA0) return 0; // overlong
        if (b == 0xED && s[1] >= 0xA0) return 0; // a surrogate
        *cp = ((b & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4 && IsContinuation(s[1]) && IsContinuation(s[2]) &&
        IsContinuation(s[3])) {
        if (b == 0xF0 && s[1] < 0x90) return 0; // overlong
        if (b == 0xF4 && s[1] >= 0x90) return 0; // past U+10FFFF
        *cp = ((b & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) |
              (s[3] & 0x3Fu);
        return 4;
    }
    return 0;
}

} // namespace

bool Utf16PathToUtf8(const WCHAR* path, std::string* out) {
    out->clear();
    bool escaped = false;
    for (std::size_t i = 0; path[i] != 0; ++i) {
        const std::uint32_t u = static_cast<std::uint16_t>(path[i]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // At worst this is the terminating zero, which fails the range test. D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = U+1F600.
            const std::uint32_t next = static_cast<std::uint16_t>(path[i + 1]);
            if (next < 0xDC00 || next > 0xDFFF) return false;
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // Bytes below 0x80 always decode, so no escape stands for them.
            if (u < 0xDC80 || u > 0xDCFF) return false;
            out->push_back(static_cast<char>(u - 0xDC00));
            escaped = true;
        } else {
            AppendUtf8(out, u);
        }
    }
    if (!escaped) return true;
    // Escaped bytes must stay undecodable, or two paths would name one file.
    std::basic_string<WCHAR> back;
    // U+DCC3 U+DCA9 would give the bytes C3 A9, which read back as U+00E9, so that path is
    // refused.
    Utf8PathToUtf16(out->c_str(), &back);
    return back == path;
}

void Utf8PathToUtf16(const char* path, std::basic_string<WCHAR>* out) {
    out->clear();
    const auto* s = reinterpret_cast<const unsigned char*>(path);
    while (*s) {
        std::uint32_t cp = 0;
        const int length = DecodeOne(s, &cp);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the next: E2 41 becomes U+DCE2 and
            // then "A".
            out->push_back(static_cast<WCHAR>(0xDC00 + *s));
            ++s;
            continue;
        }
        if (cp >= 0x10000) {
            out->push_back(static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10)));
            out->push_back(static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<WCHAR>(cp));
        }
        s += length;
    }
}

} // namespace wmeditor
