// Command-line bytes to UTF-16 for the test tools. Valid UTF-8 is decoded; any
// byte that is not part of a valid sequence becomes the lone surrogate
// U+DC00 + byte (U+DC80..U+DCFF), which the editor turns back into that byte.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

using WideString = std::basic_string<WCHAR>;

inline WideString ArgToUtf16(const char* arg) {
    const auto* s = reinterpret_cast<const unsigned char*>(arg);
    const std::size_t n = std::strlen(arg);
    WideString out;
    for (std::size_t i = 0; i < n;) {
        const unsigned lead = s[i];
        unsigned cp = lead;
        std::size_t len = 0;
        if (lead < 0x80) len = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) len = 2, cp = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF) len = 3, cp = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4) len = 4, cp = lead & 0x07;
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (ok && len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            out += static_cast<WCHAR>(0xDC00 + lead);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<WCHAR>(cp);
        }
        i += len;
    }
    return out;
}
