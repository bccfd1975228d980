// Linux file names as UTF-16 and back, without loss.
#include "native_name.h"

#include "utf8.h"

namespace {

// Length of the well-formed UTF-8 sequence at `s` (1 to 4), or 0 if there is none.
int SequenceLength(const unsigned char* s, std::size_t available, char32_t* code) {
    const unsigned char lead = s[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    int length;
    char32_t value, minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (available < static_cast<std::size_t>(length)) return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

} // namespace

std::basic_string<WCHAR> NativeNameToUtf16(std::string_view bytes) {
    std::basic_string<WCHAR> text;
    NativeNameToUtf16(bytes, &text);
    return text;
}

// Both conversions size the output for the longest result first and write
// through a pointer: a name is converted at every open, and per unit a
// push_back costs several times the conversion itself.

void NativeNameToUtf16(std::string_view bytes, std::basic_string<WCHAR>* out) {
    out->resize(bytes.size()); // never more units than bytes
    WCHAR* const begin = out->data();
    WCHAR* text = begin;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    // ASCII first, a block at a time: both loops over a block have a fixed
    // count, which the compiler does with vector instructions.
    constexpr std::size_t kBlock = 16;
    while (bytes.size() - i >= kBlock) {
        unsigned char any = 0;
        for (std::size_t k = 0; k < kBlock; ++k) any |= s[i + k];
        if (any >= 0x80) break;
        for (std::size_t k = 0; k < kBlock; ++k) text[i + k] = static_cast<WCHAR>(s[i + k]);
        i += kBlock;
    }
    for (; i < bytes.size() && s[i] < 0x80; ++i) text[i] = static_cast<WCHAR>(s[i]);
    text += i;
    while (i < bytes.size()) {
        if (s[i] < 0x80) {
            *text++ = static_cast<WCHAR>(s[i++]);
            continue;
        }
        char32_t code;
        const int length = SequenceLength(s + i, bytes.size() - i, &code);
        if (length == 0) {
            *text++ = static_cast<WCHAR>(0xDC00 + s[i]);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            *text++ = static_cast<WCHAR>(0xD800 + (code >> 10));
            *text++ = static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
        } else {
            *text++ = static_cast<WCHAR>(code);
        }
        i += length;
    }
    out->resize(static_cast<std::size_t>(text - begin));
}

bool NativeNameFromUtf16(const WCHAR* text, std::string* bytes) {
    std::size_t units = 0;
    char16_t seen = 0; // every unit or-ed together
    for (; text[units] != 0; ++units) seen |= static_cast<char16_t>(text[units]);
    if (seen < 0x80) { // ASCII alone, as most names are
        bytes->resize(units);
        char* const ascii = bytes->data();
        for (std::size_t i = 0; i < units; ++i) ascii[i] = static_cast<char>(text[i]);
        return true;
    }
    bytes->resize(3 * units); // a unit takes 3 bytes at most, a pair 4
    char* const begin = bytes->data();
    char* out = begin;
    bool escaped = false;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = static_cast<char16_t>(text[i]);
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            const char32_t next = static_cast<char16_t>(text[i + 1]);
            if (next < 0xDC00 || next > 0xDFFF) {
                bytes->clear();
                return false;
            }
            out += EncodeUtf8(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00), out);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            if (u < 0xDC80 || u > 0xDCFF) {
                bytes->clear();
                return false;
            }
            *out++ = static_cast<char>(u - 0xDC00);
            escaped = true;
        } else {
            out += EncodeUtf8(u, out);
        }
    }
    bytes->resize(static_cast<std::size_t>(out - begin));
    if (!escaped) return true;
    // Escaped bytes must stay undecodable, or two texts would name one file.
    return NativeNameToUtf16(*bytes) == text;
}
