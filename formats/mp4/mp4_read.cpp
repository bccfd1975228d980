// Reading the layout of an MP4 file from its atom headers, and the bytes the
// editor holds.
#include "mp4_read.h"

#include <cstring>

#include "asf_read.h"
#include "io_failure.h"
#include "metadata_editor.h"
#include "mp4_limits.h"

namespace mp4 {

using wmeditor::FailureFrom;
using wmeditor::FileHandle;
using wmeditor::FileLayer;
using wmeditor::IoStatus;
using wmeditor::ReadFully;

namespace {

// The atoms an MP4 file may begin with.
bool MayBegin(std::uint32_t type) {
    // ftyp or moov settles at once that the file is MP4; after any other of these types ReadLayout
    // waits for moov before it believes so.
    return type == kFtyp || type == kMoov || type == kMdat || IsFree(type) || type == FourCC("wide");
}

// Parses atom headers out of a window shared between calls and refills it only when a header is
// not wholly inside, so that small neighbouring atoms cost one read between them.
class HeaderReader {
public:
    HeaderReader(FileLayer& layer, FileHandle handle, std::uint64_t fileSize, ReadWindow& window)
        : layer_(layer), handle_(handle), fileSize_(fileSize), window_(window) {}

    // Reads the header of the atom at `at` in a container that ends at `end`.
    HRESULT Header(std::uint64_t at, std::uint64_t end, bool topLevel, AtomRead* read, Atom* atom,
                   const std::uint8_t** bytes = nullptr) {
        // `at` must not lie past `end`, or the subtraction wraps. Sixteen bytes cover a header
        // with a 64-bit size; near the end of a container fewer are asked for, so with 12 bytes
        // left `want` is 12.
        const std::uint64_t room = end - at;
        const std::size_t want = room < 16 ? static_cast<std::size_t>(room) : 16;
        const std::uint8_t* p = window_.Holds(at, want);
        if (!p) {
            std::size_t have = 0;
            const HRESULT hr = window_.Fill(layer_, handle_, at, fileSize_, &have);
            if (FAILED(hr)) return hr;
            if (have < want) return WMED_E_DAMAGED; // the file is shorter than its size said
            p = window_.Holds(at, want);
        }
        *read = ReadAtomHeader(p, want, at, room, topLevel, atom);
        // This points into the window's buffer, so it is good only until the next refill.
        if (bytes) *bytes = p;
        return S_OK;
    }

private:
    FileLayer& layer_;
    FileHandle handle_;
    std::uint64_t fileSize_;
    ReadWindow& window_;
};

// The headers of moov's children.
HRESULT ReadChildren(HeaderReader& reader, const Atom& moov, std::vector<Atom>* children) {
    // Children are bounded by moov's end, not by the file's. An End result stops the walk without
    // an error and keeps the children found so far.
    for (std::uint64_t at = moov.body(); at < moov.end();) {
        AtomRead read;
        Atom atom;
        const HRESULT hr = reader.Header(at, moov.end(), false, &read, &atom);
        if (FAILED(hr)) return hr;
        if (read == AtomRead::Damaged) return WMED_E_DAMAGED;
        if (read == AtomRead::End) break;
        // Tested before the push, so exactly kMaxMoovChildren children are accepted and one more
        // fails.
        if (children->size() == kMaxMoovChildren) return WMED_E_LIMIT;
        children->push_back(atom);
        at = atom.end();
    }
    return S_OK;
}

} // namespace

// The tests run in an order that keeps the unsigned subtractions from wrapping. With start_ 1000
// and have_ 4096, a request for 16 bytes at 5090 finds only 6 left and gets null.
const std::uint8_t* ReadWindow::Holds(std::uint64_t offset, std::size_t size) const {
    if (have_ == 0 || offset < start_ || offset - start_ > have_ || size > have_ - (offset - start_))
        return nullptr;
    return page_ + (offset - start_);
}

HRESULT ReadWindow::Fill(FileLayer& layer, FileHandle handle, std::uint64_t offset,
                         std::uint64_t fileSize, std::size_t* have) {
    if (buffer_.empty()) page_ = wmeditor::PageAligned(&buffer_, kBytes);
    // Emptied before the read, so that a failed read cannot leave new bytes standing under the old
    // start_.
    have_ = 0;
    // An offset at or past the end of the file gives 0 bytes to read instead of a wrapped
    // difference.
    const std::uint64_t left = offset < fileSize ? fileSize - offset : 0;
    const std::size_t want = left < kBytes ? static_cast<std::size_t>(left) : kBytes;
    const IoStatus read = ReadFully(layer, handle, offset, page_, want, have);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, read);
    start_ = offset;
    have_ = *have;
    return S_OK;
}

HRESULT ReadLayout(FileLayer& layer, FileHandle handle, const wmeditor::FileStat& stat,
                   ReadWindow* window, FileLayout* layout) {
    *layout = FileLayout();
    layout->stat = stat;
    const std::uint64_t fileSize = stat.size;
    HeaderReader reader(layer, handle, fileSize, *window);

    // The top level, up to the atom after moov; moov's children as soon as
    // moov is found, while the window holds its start.
    bool found = false, claimed = false;
    // Until `claimed` is set, damage and exceeded limits are reported as WMED_E_NOT_ASF, since the
    // file may be of another format. A failed read keeps its own code either way.
    for (std::uint64_t at = 0; at < fileSize;) {
        AtomRead read;
        Atom atom;
        const std::uint8_t* bytes = nullptr;
        HRESULT hr = reader.Header(at, fileSize, true, &read, &atom, &bytes);
        if (FAILED(hr)) return claimed ? hr : (hr == WMED_E_DAMAGED ? WMED_E_NOT_ASF : hr);
        if (read == AtomRead::End) break;
        if (at == 0) {
            // A damaged first atom whose type is ftyp still claims the file, so it ends as
            // WMED_E_DAMAGED below. A file that starts with mdat goes on unclaimed.
            claimed = read != AtomRead::End && atom.type == kFtyp;
            if (!claimed && (read != AtomRead::Ok || !MayBegin(atom.type))) return WMED_E_NOT_ASF;
        }
        if (read == AtomRead::Damaged) return claimed ? WMED_E_DAMAGED : WMED_E_NOT_ASF;
        if (layout->top.size() == kMaxTopAtoms) return claimed ? WMED_E_LIMIT : WMED_E_NOT_ASF;
        layout->top.push_back(atom);
        // The atom after moov has just been added, which is as far as the layout goes.
        if (found) break;
        if (atom.type == kMoov) {
            found = claimed = true;
            layout->moov = layout->top.size() - 1;
            // Copied before ReadChildren, which may refill the window that `bytes` points into.
            layout->moovHeader.assign(bytes, bytes + atom.headerBytes);
            hr = ReadChildren(reader, atom, &layout->moovChildren);
            if (FAILED(hr)) return hr;
        }
        at = atom.end();
    }
    if (!found) return claimed ? WMED_E_DAMAGED : WMED_E_NOT_ASF;
    return S_OK;
}

HRESULT ReadBytes(FileLayer& layer, FileHandle handle, const ReadWindow& window,
                  std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>* out) {
    out->resize(size);
    if (const std::uint8_t* held = window.Holds(offset, size)) {
        std::memcpy(out->data(), held, size);
        return S_OK;
    }
    std::size_t done = 0;
    const IoStatus read = ReadFully(layer, handle, offset, out->data(), size, &done);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, read);
    // A read can succeed and still end early at the end of the file, so the count is checked too.
    return done == size ? S_OK : WMED_E_CANNOT_READ;
}

} // namespace mp4
