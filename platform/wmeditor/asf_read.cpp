#include "asf_read.h"

#include "asf_bytes.h"
#include "asf_guids.h"
#include "asf_limits.h"
#include "metadata_editor.h"

namespace wmeditor {

namespace {

// The first read; most headers fit in it whole.
constexpr std::size_t kFirstReadBytes = 8192;

HRESULT ReadAndParse(FileLayer& layer, FileHandle handle, std::vector<std::uint8_t>* header,
                     AsfHeader* model, FileStat* stat) {
    if (layer.Stat(handle, stat) != IoStatus::Ok) return WMED_E_CANNOT_READ;
    if (!stat->regular) return WMED_E_NOT_REGULAR_FILE;
    const std::uint64_t fileSize = stat->size;

    std::size_t have = fileSize < kFirstReadBytes ? static_cast<std::size_t>(fileSize)
                                                  : kFirstReadBytes;
    header->resize(have);
    std::size_t done = 0;
    if (ReadFully(layer, handle, 0, header->data(), have, &done) != IoStatus::Ok || done != have)
        return WMED_E_CANNOT_READ;
    if (have < 16 || !GuidAt(header->data(), kHeaderObject)) return WMED_E_NOT_ASF;
    if (have < kHeaderObjectFixedBytes) return WMED_E_DAMAGED;

    // The header and the Data Object's GUID after it, as far as the file goes.
    const std::uint64_t headerSize = LoadU64(header->data() + 16);
    if (headerSize < kHeaderObjectFixedBytes || headerSize > fileSize) return WMED_E_DAMAGED;
    if (headerSize > kMaxHeaderBytes) return WMED_E_LIMIT;
    const std::uint64_t wanted = fileSize - headerSize < 16 ? fileSize : headerSize + 16;
    if (wanted > have) {
        header->resize(static_cast<std::size_t>(wanted));
        const std::size_t rest = static_cast<std::size_t>(wanted) - have;
        if (ReadFully(layer, handle, have, header->data() + have, rest, &done) != IoStatus::Ok ||
            done != rest)
            return WMED_E_CANNOT_READ;
        have = static_cast<std::size_t>(wanted);
    }
    const HRESULT hr = ParseHeader(header->data(), have, fileSize, model);
    if (FAILED(hr)) return hr;
    header->resize(model->headerSize);
    return S_OK;
}

} // namespace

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

HRESULT ReadHeaderFile(FileLayer& layer, const WCHAR* path, std::vector<std::uint8_t>* header,
                       AsfHeader* model, FileStat* stat) {
    FileHandle handle = kNoHandle;
    const IoStatus opened = layer.OpenRead(path, &handle);
    if (opened == IoStatus::BadPath) return WMED_E_BAD_PATH;
    if (opened != IoStatus::Ok) return WMED_E_CANNOT_READ;
    const HRESULT hr = ReadAndParse(layer, handle, header, model, stat);
    layer.Close(handle); // read only: nothing to lose
    if (FAILED(hr)) {
        header->clear();
        model->Clear();
    }
    return hr;
}

} // namespace wmeditor
