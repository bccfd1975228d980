// A few fields of an ASF file, read apart from the editor, bounds-checked.
#include "asf_peek.h"

#include <asf_guids.h>
#include <byte_cursor.h>

using asf_guids::GuidAt;

// Takes the header's size from offset 16, then steps through the child objects from offset 30,
// each by its own size field.
std::optional<AsfPeek> PeekAsf(const std::vector<std::uint8_t>& file) {
    if (file.size() < 30 || !GuidAt(file.data(), asf_guids::kHeaderObject)) return std::nullopt;
    AsfPeek peek;
    peek.headerSize = bytes::ByteCursor(file.data(), file.size()).U64At(16);
    if (peek.headerSize < 30 || peek.headerSize > file.size()) return std::nullopt;
    const std::size_t end = static_cast<std::size_t>(peek.headerSize);
    for (std::size_t at = 30; at + 24 <= end;) {
        bytes::ByteCursor object(file.data(), at, end);
        const std::uint64_t size = object.U64At(at + 16);
        // A size of zero would keep the walk in place forever. Stopping here still returns what
        // was found so far.
        if (size < 24 || size > end - at) break;
        // The 92 bytes cover the four at offset 88, whose lowest bit is read below.
        if (!peek.fileSize && GuidAt(&file[at], asf_guids::kFilePropertiesObject) && size >= 92) {
            peek.fileSize = object.U64At(at + 40);
            peek.broadcast = (object.U8At(at + 88) & 1) != 0;
        }
        at += static_cast<std::size_t>(size);
    }
    return peek;
}
