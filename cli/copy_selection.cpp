#include "copy_selection.h"

#include "attribute_pass.h"

namespace {

WCHAR Lower(WCHAR unit) { return unit >= 'A' && unit <= 'Z' ? static_cast<WCHAR>(unit + 32) : unit; }

// UTF-8 to UTF-16; false for bytes that are not UTF-8.
bool FromUtf8(const std::string& text, WString* out) {
    out->clear();
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 && lead < 0xF5 ? 3
                          : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
        if (extra < 0 || text.size() - at <= static_cast<std::size_t>(extra)) return false;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        if (code >= 0x10000) {
            out->push_back(static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10)));
            out->push_back(static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<WCHAR>(code));
        }
        at += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

} // namespace

bool CopySelection::Make(const std::vector<std::string>& tags, bool every, std::string* bad) {
    everyCopy = every;
    names.clear();
    for (LPCWSTR name : kFoldedAttributeNames) names.emplace_back(name);
    for (const std::string& tag : tags) {
        WString name;
        if (!FromUtf8(tag, &name)) {
            *bad = tag;
            return false;
        }
        if (!Matches(name.data(), name.size())) names.push_back(name);
    }
    return true;
}

bool CopySelection::Matches(const WCHAR* name, std::size_t units) const {
    for (const WString& wanted : names) {
        if (wanted.size() != units) continue;
        std::size_t i = 0;
        while (i < units && (everyCopy ? Lower(name[i]) == Lower(wanted[i]) : name[i] == wanted[i]))
            ++i;
        if (i == units) return true;
    }
    return false;
}
