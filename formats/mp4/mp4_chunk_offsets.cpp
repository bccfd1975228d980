// Correcting the chunk offsets of every track for a moov of another size.
#include "mp4_chunk_offsets.h"

#include "metadata_editor.h"
#include "mp4_atom.h"
#include "mp4_limits.h"

namespace mp4 {

namespace {

// Shifts, in place, the file offsets in the stco and co64 tables of a moov held in memory.
// MoveChunkOffsets checks that the buffer is exactly one moov atom and passes each trak to Track,
// which descends through nested Children calls to the sample table; there Table reads each entry,
// lets Move judge it and stores it back. The first failing HRESULT ends the whole walk and leaves
// earlier entries already changed, so the buffer may be used only after S_OK.
struct Mover {
    std::vector<std::uint8_t>& moov;
    std::uint64_t oldStart, oldEnd;
    std::int64_t change;
    std::size_t tracks = 0;

    // Calls `each` for every child of the atom whose body is [begin, end).
    template <typename Each>
    HRESULT Children(std::size_t begin, std::size_t end, Each each) {
        // Positions count from the start of the moov buffer, not of the file, so an atom's body()
        // and end() index `moov` directly.
        std::size_t at = begin;
        while (at < end) {
            Atom atom;
            const AtomRead read = ReadAtomHeader(moov.data() + at, end - at, at, end - at, false, &atom);
            if (read == AtomRead::Damaged) return WMED_E_DAMAGED;
            if (read == AtomRead::End) break;
            const HRESULT hr = each(atom);
            if (FAILED(hr)) return hr;
            at = static_cast<std::size_t>(atom.end());
        }
        return S_OK;
    }

    HRESULT Move(std::uint64_t* offset) {
        // With oldStart 1000, oldEnd 1500 and change +20, an offset of 900 stays, 1500 becomes
        // 1520, and 1200 is refused because it points into moov itself.
        if (*offset < oldStart) return S_OK;
        if (*offset < oldEnd) return WMED_E_DAMAGED;
        *offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(*offset) + change);
        return S_OK;
    }

    HRESULT Table(const Atom& atom) {
        const std::size_t width = atom.type == kStco ? 4 : 8;
        bytes::ByteCursor cursor(moov.data(), static_cast<std::size_t>(atom.body()),
                                 static_cast<std::size_t>(atom.end()));
        // The body starts with four bytes that are skipped, then the 32-bit count; the entries
        // begin at body + 8.
        const std::uint32_t count = Be32At(cursor, static_cast<std::size_t>(atom.body()) + 4);
        // ok() is tested first because the subtraction would wrap in an atom too short to hold the
        // count. Dividing the room avoids overflow in count * width: a 32-byte stco with an 8-byte
        // header has room for (32 - 8 - 8) / 4 = 4 entries.
        if (!cursor.ok() || count > (atom.size - atom.headerBytes - 8) / width) return WMED_E_DAMAGED;
        std::uint8_t* entry = moov.data() + atom.body() + 8;
        for (std::uint32_t i = 0; i < count; ++i, entry += width) {
            std::uint64_t offset = width == 4 ? LoadBe32(entry) : LoadBe64(entry);
            const HRESULT hr = Move(&offset);
            if (FAILED(hr)) return hr;
            if (width == 8) {
                StoreBe64(entry, offset);
            } else {
                // Tested before the store, since the cast would silently cut off the high bits.
                if (offset > 0xFFFFFFFFu) return WMED_E_UNSUPPORTED;
                StoreBe32(entry, static_cast<std::uint32_t>(offset));
            }
        }
        return S_OK;
    }

    HRESULT SampleTable(const Atom& stbl) {
        return Children(Body(stbl), End(stbl), [&](const Atom& atom) -> HRESULT {
            if (atom.type == kSaio) return WMED_E_UNSUPPORTED;
            if (atom.type == kStco || atom.type == kCo64) return Table(atom);
            return S_OK;
        });
    }

    // trak, mdia, minf, stbl: the tables of one track.
    HRESULT Track(const Atom& trak) {
        if (++tracks > kMaxTracks) return WMED_E_LIMIT;
        return Children(Body(trak), End(trak), [&](const Atom& mdia) -> HRESULT {
            if (mdia.type != kMdia) return S_OK;
            return Children(Body(mdia), End(mdia), [&](const Atom& minf) -> HRESULT {
                if (minf.type != kMinf) return S_OK;
                return Children(Body(minf), End(minf), [&](const Atom& stbl) -> HRESULT {
                    return stbl.type == kStbl ? SampleTable(stbl) : S_OK;
                });
            });
        });
    }

    static std::size_t Body(const Atom& atom) { return static_cast<std::size_t>(atom.body()); }
    static std::size_t End(const Atom& atom) { return static_cast<std::size_t>(atom.end()); }
};

} // namespace

HRESULT MoveChunkOffsets(std::vector<std::uint8_t>* moov, std::uint64_t oldStart,
                         std::uint64_t oldEnd, std::int64_t change) {
    Atom whole;
    if (ReadAtomHeader(moov->data(), moov->size(), 0, moov->size(), true, &whole) != AtomRead::Ok ||
        whole.type != kMoov || whole.size != moov->size())
        return WMED_E_DAMAGED;
    Mover mover{*moov, oldStart, oldEnd, change};
    return mover.Children(Mover::Body(whole), Mover::End(whole), [&](const Atom& atom) -> HRESULT {
        if (atom.type == kMvex) return WMED_E_UNSUPPORTED;
        return atom.type == kTrak ? mover.Track(atom) : S_OK;
    });
}

} // namespace mp4
