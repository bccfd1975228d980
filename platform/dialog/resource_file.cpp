#include "resource_file.h"

#include "byte_reader.h"

namespace {

char16_t UpperAscii(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
}

bool SameName(const ResourceName& a, const ResourceName& b) {
    if (a.isOrdinal || b.isOrdinal) return a.isOrdinal == b.isOrdinal && a.ordinal == b.ordinal;
    if (a.text.size() != b.text.size()) return false;
    for (std::size_t i = 0; i < a.text.size(); ++i)
        if (UpperAscii(a.text[i]) != UpperAscii(b.text[i])) return false;
    return true;
}

} // namespace

bool FindResourceData(const BYTE* file, std::size_t fileSize, const ResourceName& type,
                      const ResourceName& name, WORD language, ResourceData* found) {
    std::size_t entry = 0;
    while (fileSize - entry >= 8) {
        ByteReader header{file + entry, fileSize - entry};
        const DWORD dataSize = header.Dword();
        const DWORD headerSize = header.Dword();
        if (headerSize < 8 || headerSize > header.size || dataSize > header.size - headerSize)
            return false;
        header.size = headerSize; // the header's fields end where it says
        const ResourceName entryType = header.Name();
        const ResourceName entryName = header.Name();
        header.AlignTo(4);
        header.Dword(); // data version
        header.Word();  // memory flags
        const WORD entryLanguage = header.Word();
        if (header.failed) return false;

        if (SameName(entryType, type) && SameName(entryName, name) && entryLanguage == language) {
            found->data = file + entry + headerSize;
            found->size = dataSize;
            return true;
        }
        std::size_t next = headerSize + static_cast<std::size_t>(dataSize);
        next = (next + 3) & ~static_cast<std::size_t>(3);
        if (next >= fileSize - entry) return false;
        entry += next;
    }
    return false;
}
