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

void NativeNameToUtf16(std::string_view bytes, std::basic_string<WCHAR>* out) {
    std::basic_string<WCHAR>& text = *out;
    text.clear();
    text.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (s[i] < 0x80) { // most names are mostly ASCII
            text += static_cast<WCHAR>(s[i++]);
            continue;
        }
        char32_t code;
        const int length = SequenceLength(s + i, bytes.size() - i, &code);
        if (length == 0) {
            text += static_cast<WCHAR>(0xDC00 + s[i]);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<WCHAR>(0xD800 + (code >> 10));
            text += static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
        } else {
            text += static_cast<WCHAR>(code);
        }
        i += length;
    }
}

bool NativeNameFromUtf16(const WCHAR* text, std::string* bytes) {
    bytes->clear();
    bool escaped = false;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        const char32_t u = static_cast<char16_t>(text[i]);
        if (u < 0x80) { // most names are mostly ASCII
            bytes->push_back(static_cast<char>(u));
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            const char32_t next = static_cast<char16_t>(text[i + 1]);
            if (next < 0xDC00 || next > 0xDFFF) return false;
            EncodeUtf8(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00), bytes);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            if (u < 0xDC80 || u > 0xDCFF) return false;
            bytes->push_back(static_cast<char>(u - 0xDC00));
            escaped = true;
        } else {
            EncodeUtf8(u, bytes);
        }
    }
    if (!escaped) return true;
    // Escaped bytes must stay undecodable, or two texts would name one file.
    return NativeNameToUtf16(*bytes) == text;
}
