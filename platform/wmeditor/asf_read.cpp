#include "asf_read.h"

#include <cstring>

#include <asf_guids.h>

#include "asf_bytes.h"
#include "asf_limits.h"
#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

namespace {

// The first read: one page, into a page-aligned buffer. The headers that
// ffmpeg, mutagen, kid3-cli and Windows write (0.7 to 4 KB) fit in it whole;
// a larger one takes a second read.
constexpr std::size_t kFirstReadBytes = 4096;

HRESULT ReadAndParse(FileLayer& layer, FileHandle handle, std::vector<std::uint8_t>* firstRead,
                     std::vector<std::uint8_t>* header, AsfHeader* model, FileStat* stat) {
    const IoStatus stated = layer.Stat(handle, stat);
    if (stated != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, stated);
    if (!stat->regular) return WMED_E_NOT_REGULAR_FILE;
    const std::uint64_t fileSize = stat->size;

    // The first read goes to a buffer that lives as long as the editor, so
    // that no file pays for clearing it.
    std::uint8_t* const first = PageAligned(firstRead, kFirstReadBytes);
    const std::size_t have = fileSize < kFirstReadBytes ? static_cast<std::size_t>(fileSize)
                                                        : kFirstReadBytes;
    std::size_t done = 0;
    const IoStatus read = ReadFully(layer, handle, 0, first, have, &done);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, read);
    if (done != have) return WMED_E_CANNOT_READ;
    if (have < 16 || !asf_guids::GuidAt(first, asf_guids::kHeaderObject)) return WMED_E_NOT_ASF;
    if (have < kHeaderObjectFixedBytes) return WMED_E_DAMAGED;

    // The header and the Data Object's GUID after it, as far as the file goes.
    const std::uint64_t headerSize = ByteCursor(first, have).U64At(kHeaderObjectSizeAt);
    if (headerSize < kHeaderObjectFixedBytes || headerSize > fileSize) return WMED_E_DAMAGED;
    if (headerSize > kMaxHeaderBytes) return WMED_E_LIMIT;
    const std::size_t wanted = static_cast<std::size_t>(
        fileSize - headerSize < 16 ? fileSize : headerSize + 16);
    if (wanted <= have) {
        header->assign(first, first + wanted);
    } else {
        header->resize(wanted);
        std::memcpy(header->data(), first, have);
        const std::size_t rest = wanted - have;
        const IoStatus more = ReadFully(layer, handle, have, header->data() + have, rest, &done);
        if (more != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, more);
        if (done != rest) return WMED_E_CANNOT_READ;
    }
    const HRESULT hr = ParseHeader(header->data(), wanted, fileSize, model);
    if (FAILED(hr)) return hr;
    header->resize(model->headerSize);
    return S_OK;
}

} // namespace

std::uint8_t* PageAligned(std::vector<std::uint8_t>* buffer, std::size_t bytes) {
    constexpr std::size_t kPage = 4096;
    if (buffer->size() < bytes + kPage - 1) buffer->resize(bytes + kPage - 1);
    const auto at = reinterpret_cast<std::uintptr_t>(buffer->data());
    return buffer->data() + ((kPage - at % kPage) % kPage);
}

IoStatus ReadFully(FileLayer& layer, FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                   std::size_t size, std::size_t* done) {
    *done = 0;
    while (*done < size) {
        std::size_t got = 0;
        const IoStatus status = layer.ReadAt(handle, offset + *done, buffer + *done, size - *done, &got);
        if (status != IoStatus::Ok) return status;
        if (got == 0) break; // the end of the file
        *done += got;
    }
    return IoStatus::Ok;
}

HRESULT ReadHeaderFile(FileLayer& layer, const WCHAR* path, std::vector<std::uint8_t>* firstRead,
                       std::vector<std::uint8_t>* header, AsfHeader* model, FileStat* stat) {
    FileHandle handle = kNoHandle;
    const IoStatus opened = layer.OpenRead(path, &handle);
    if (opened == IoStatus::BadPath) return WMED_E_BAD_PATH;
    if (opened != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, opened);
    const HRESULT hr = ReadAndParse(layer, handle, firstRead, header, model, stat);
    layer.Close(handle); // read only: nothing to lose
    if (FAILED(hr)) {
        header->clear();
        model->Clear();
    }
    return hr;
}

} // namespace wmeditor
