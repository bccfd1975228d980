/*
 * Decodes little-endian fields from a byte buffer; the multi-byte reads all go through Word, whose
 * failed flag stays set, so a caller can read a run of fields and test it once.
 */
#include "byte_reader.h"

WORD ByteReader::Word() {
    if (failed || size - offset < 2 || offset > size) {
        failed = true;
        return 0;
    }
    const WORD value = static_cast<WORD>(data[offset] | (data[offset + 1] << 8));
    offset += 2;
    return value;
}

DWORD ByteReader::Dword() {
    const DWORD low = Word();
    const DWORD high = Word();
    return low | (high << 16);
}

std::u16string ByteReader::String() {
    std::u16string text;
    for (;;) {
        const WORD unit = Word();
        if (failed || unit == 0) return text;
        text += static_cast<char16_t>(unit);
    }
}

ResourceName ByteReader::Name() {
    const std::size_t start = offset;
    // The first word settles the form: after 0xFFFF the next word is the ordinal, and anything
    // else is already the string's first unit, so the offset goes back to read it again.
    if (Word() == 0xFFFF) return OrdinalName(Word());
    offset = start;
    return TextName(String());
}

void ByteReader::Skip(std::size_t bytes) {
    if (failed || offset > size || size - offset < bytes) {
        failed = true;
        return;
    }
    offset += bytes;
}

void ByteReader::AlignTo(std::size_t alignment) {
    const std::size_t remainder = offset % alignment;
    if (remainder != 0) Skip(alignment - remainder);
}
