// Finding a resource in a compiled resource file (.res).
#include "resource_file.h"

#include <byte_cursor.h>

#include "resource_fields.h"

namespace {

char16_t UpperAscii(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
}

// An ordinal never matches a string, so 5 and "5" are different names.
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
    // The two size fields take 8 bytes; a shorter remainder ends the search. The entry offset
    // never passes fileSize, so the subtraction cannot wrap.
    while (fileSize - entry >= 8) {
        bytes::ByteCursor header(file + entry, fileSize - entry);
        const DWORD dataSize = header.U32();
        const DWORD headerSize = header.U32();
        // The header size is checked first, so that the subtraction after it cannot wrap. The
        // minimum of 8 also makes each step to the next entry move forward.
        if (headerSize < 8 || headerSize > header.end() || dataSize > header.end() - headerSize)
            return false;
        header.EndAt(headerSize); // the header's fields end where it says
        const ResourceName entryType = ReadName(header);
        const ResourceName entryName = ReadName(header);
        header.AlignTo(4);
        header.U32(); // data version
        header.U16(); // memory flags
        const WORD entryLanguage = header.U16();
        if (!header.ok()) return false;

        if (SameName(entryType, type) && SameName(entryName, name) && entryLanguage == language) {
            found->data = file + entry + headerSize;
            found->size = dataSize;
            return true;
        }
        std::size_t next = headerSize + static_cast<std::size_t>(dataSize);
        // Rounds up to four bytes: a 32-byte header with 5 bytes of data makes 37, so the next
        // entry starts 40 bytes on.
        next = (next + 3) & ~static_cast<std::size_t>(3);
        // The last entry's padding may be absent from the file; reaching or passing the end means
        // nothing matched.
        if (next >= fileSize - entry) return false;
        entry += next;
    }
    return false;
}
