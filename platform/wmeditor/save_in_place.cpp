// Saving a header of the same size: one write of the bytes from the first to
// the last that differ; and the one write of a span of bytes in place.
#include "save_in_place.h"

#include <cstring>

#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

namespace {

// Headers with large padding are mostly equal: compare in blocks first.
constexpr std::size_t kCompareBlock = 64;

// The offset of the first byte where `a` and `b` differ, or `size`.
std::size_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= kCompareBlock && std::memcmp(a + at, b + at, kCompareBlock) == 0)
        at += kCompareBlock;
    while (at < size && a[at] == b[at]) ++at;
    return at;
}

// The offset just past the last byte where `a` and `b` differ; they differ somewhere.
std::size_t EndOfDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t end = size;
    while (end >= kCompareBlock &&
           std::memcmp(a + end - kCompareBlock, b + end - kCompareBlock, kCompareBlock) == 0)
        end -= kCompareBlock;
    while (a[end - 1] == b[end - 1]) --end;
    return end;
}

} // namespace

HRESULT SaveInPlace(FileLayer& layer, const SavedFile& file,
                    const std::vector<std::uint8_t>& newHeader,
                    std::vector<std::uint8_t>* readBack) {
    const std::vector<std::uint8_t>& old = *file.header;
    if (newHeader.size() != old.size()) return E_INVALIDARG;
    const std::size_t first = FirstDifference(old.data(), newHeader.data(), old.size());
    if (first == old.size()) return S_OK;
    const std::size_t end = EndOfDifference(old.data(), newHeader.data(), old.size());
    return SaveSpanInPlace(layer, file, file.headerAt + first, old.data() + first,
                           newHeader.data() + first, end - first, readBack);
}

HRESULT SaveSpanInPlace(FileLayer& layer, const SavedFile& file, std::uint64_t offset,
                        const std::uint8_t* before, const std::uint8_t* written, std::size_t size,
                        std::vector<std::uint8_t>* readBack) {
    if (size == 0) return S_OK;
    FileHandle handle = kNoHandle;
    const HRESULT hr = OpenUnchanged(layer, file, readBack, &handle);
    if (FAILED(hr)) return hr;
    const IoStatus status = WriteWhole(layer, handle, offset, written, size);
    if (status != IoStatus::Ok) {
        std::size_t undone = 0;
        layer.WriteAt(handle, offset, before, size, &undone);
        layer.Close(handle);
        return FailureFrom(WMED_E_WRITE, status);
    }
    // The bytes are in the file now; a late error from close cannot undo them.
    layer.Close(handle);
    return S_OK;
}

} // namespace wmeditor
