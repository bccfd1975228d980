// Open's read of the Header Object through the file layer.
#include "asf_read.h"

#include <cstring>

#include <asf_guids.h>

#include "asf_bytes.h"
#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

namespace {

// The first read: one page, into a page-aligned buffer. The headers that
// ffmpeg, mutagen, kid3-cli and Windows write (0.7 to 4 KB) mostly fit in it
// with the Data Object's GUID after them (up to 4,080 bytes of header); a
// larger one takes a Stat and a second read.
constexpr std::size_t kFirstReadBytes = 4096;

// True if the `have` bytes read begin a Header Object that, with the Data
// Object's GUID after it, runs past them.
bool HeaderRunsPast(const std::uint8_t* first, std::size_t have) {
    if (have < kHeaderObjectFixedBytes || !asf_guids::GuidAt(first, asf_guids::kHeaderObject))
        return false;
    return ByteCursor(first, have).U64At(kHeaderObjectSizeAt) > have - kGuidBytes;
}

// Checks and parses the header that the `have` bytes at `first` begin, in a
// file of `fileSize` bytes, reading whatever of it lies past them.
HRESULT ParseFrom(FileLayer& layer, FileHandle handle, const std::uint8_t* first,
                  std::size_t have, std::uint64_t fileSize, std::vector<std::uint8_t>* header,
                  AsfHeader* model) {
    if (have > fileSize) have = static_cast<std::size_t>(fileSize); // it shrank since the read
    std::uint64_t headerSize = 0;
    HRESULT hr = CheckHeaderObjectStart(first, have, fileSize, &headerSize);
    if (FAILED(hr)) return hr;

    // The header and the Data Object's GUID after it, as far as the file goes.
    const std::size_t wanted = static_cast<std::size_t>(
        fileSize - headerSize < kGuidBytes ? fileSize : headerSize + kGuidBytes);
    if (wanted <= have) {
        header->assign(first, first + wanted);
    } else {
        header->resize(wanted);
        std::memcpy(header->data(), first, have);
        const std::size_t rest = wanted - have;
        std::size_t done = 0;
        const IoStatus more = ReadFully(layer, handle, have, header->data() + have, rest, &done);
        if (more != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, more);
        if (done != rest) return WMED_E_CANNOT_READ;
    }
    hr = ParseHeader(header->data(), wanted, fileSize, model);
    if (FAILED(hr)) return hr;
    header->resize(model->headerSize);
    return S_OK;
}

HRESULT ReadAndParse(FileLayer& layer, FileHandle handle, std::vector<std::uint8_t>* firstRead,
                     std::vector<std::uint8_t>* header, AsfHeader* model, OpenedFile* file) {
    // The first read goes to a buffer that lives as long as the editor, so
    // that no file pays for clearing it.
    std::uint8_t* const first = PageAligned(firstRead, kFirstReadBytes);
    std::size_t have = 0;
    // A read may return less than asked before the end (FUSE with direct_io,
    // network file systems): the page is read until it is full or a read
    // returns nothing, which is the end of the file.
    const IoStatus read = ReadFully(layer, handle, 0, first, kFirstReadBytes, &have);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, read);
    // A page that is not full ended at the end of the file: `have` is its size. A full
    // page is a lower bound of it, which decides every check as long as the
    // header and the Data Object's GUID lie inside the page: ParseHeader
    // compares only sizes up to the bytes it is given with the file's size.
    // Only a header that runs past the page needs the true size now.
    file->stat.size = have;
    file->sizeExact = have < kFirstReadBytes;
    if (!file->sizeExact && HeaderRunsPast(first, have)) {
        const IoStatus stated = layer.Stat(handle, &file->stat);
        if (stated != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, stated);
        file->identified = file->sizeExact = true;
        if (!file->stat.regular) return WMED_E_NOT_REGULAR_FILE;
    }
    return ParseFrom(layer, handle, first, have, file->stat.size, header, model);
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
                       std::vector<std::uint8_t>* header, AsfHeader* model, OpenedFile* file) {
    *file = OpenedFile();
    FileHandle handle = kNoHandle;
    const IoStatus opened = layer.OpenRead(path, &handle);
    if (opened == IoStatus::BadPath) return WMED_E_BAD_PATH;
    if (opened == IoStatus::NotRegular) return WMED_E_NOT_REGULAR_FILE;
    if (opened != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, opened);
    HRESULT hr;
    try {
        hr = ReadAndParse(layer, handle, firstRead, header, model, file);
    } catch (...) { // out of memory for the header or its model
        layer.Close(handle);
        *file = OpenedFile();
        throw;
    }
    if (FAILED(hr) && !file->identified) {
        // The type is looked at only now. Reading first was safe: a FIFO or a
        // folder fails the read at once, a device opened non-blocking gives
        // at most a page, and nothing is ever written to what Open took for a
        // file unless a Stat of it, and another of the write handle, say it is
        // regular (see IdentifyFile and the save's check).
        FileStat stat;
        if (layer.Stat(handle, &stat) == IoStatus::Ok && !stat.regular)
            hr = WMED_E_NOT_REGULAR_FILE;
    }
    if (FAILED(hr)) {
        layer.Close(handle); // read only: nothing to lose
        header->clear();
        model->Clear();
        *file = OpenedFile();
        return hr;
    }
    if (file->identified)
        layer.Close(handle); // a large header: its Stat gave everything a save needs
    else
        file->handle = handle;
    return S_OK;
}

} // namespace wmeditor
