// The string and name fields of compiled resources and dialog templates.
#include "resource_fields.h"

std::u16string ReadString(bytes::ByteCursor& cursor) {
    std::u16string text;
    for (;;) {
        const std::uint16_t unit = cursor.U16();
        if (!cursor.ok() || unit == 0) return text;
        text += static_cast<char16_t>(unit);
    }
}

ResourceName ReadName(bytes::ByteCursor& cursor) {
    const std::size_t start = cursor.position();
    if (cursor.U16() == 0xFFFF) return OrdinalName(cursor.U16());
    cursor.Seek(start);
    return TextName(ReadString(cursor));
}
