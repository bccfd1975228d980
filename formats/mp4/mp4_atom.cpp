// Reading and writing atom headers.
#include "mp4_atom.h"

namespace mp4 {

// Converts between an atom's header bytes and an Atom, keeping which of the three size forms it
// had. ReadAtomHeader records the form in `headerBytes` and `toEnd`, and WriteAtomHeader writes
// the same form again, so a header never changes length.
AtomRead ReadAtomHeader(const std::uint8_t* bytes, std::size_t have, std::uint64_t at,
                        std::uint64_t room, bool mayRunToEnd, Atom* atom) {
    bytes::ByteCursor cursor(bytes, have);
    if (room < 8) {
        if (mayRunToEnd) return AtomRead::End;
        for (std::size_t i = 0; i < room; ++i)
            if (cursor.U8At(i) != 0) return AtomRead::Damaged;
        return cursor.ok() ? AtomRead::End : AtomRead::Damaged;
    }
    const std::uint32_t size32 = Be32At(cursor, 0);
    atom->offset = at;
    atom->type = Be32At(cursor, 4);
    atom->headerBytes = 8;
    atom->toEnd = false;
    if (size32 == 1) {
        atom->size = Be64At(cursor, 8);
        atom->headerBytes = 16;
    } else if (size32 == 0) {
        if (!mayRunToEnd) return AtomRead::Damaged;
        atom->size = room;
        atom->toEnd = true;
    } else {
        atom->size = size32;
    }
    // One test covers all the reads above: a failed read gives 0, which may have passed for a size
    // that runs to the end.
    if (!cursor.ok() || atom->size < atom->headerBytes || atom->size > room) return AtomRead::Damaged;
    return AtomRead::Ok;
}

bool WriteAtomHeader(const Atom& atom, std::uint8_t* out) {
    if (atom.headerBytes == 16) {
        StoreBe32(out, 1);
        StoreBe32(out + 4, atom.type);
        StoreBe64(out + 8, atom.size);
        return true;
    }
    // A 32-bit header cannot grow to 16 bytes here, so the larger size is refused before anything
    // is written.
    if (atom.size > 0xFFFFFFFFu && !atom.toEnd) return false;
    StoreBe32(out, atom.toEnd ? 0 : static_cast<std::uint32_t>(atom.size));
    StoreBe32(out + 4, atom.type);
    return true;
}

} // namespace mp4
