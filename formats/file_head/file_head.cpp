// Reading a file's head through the file layer: one open, one Stat, reads
// that grow as the parser needs.
#include "file_head.h"

#include <cstring>

#include "asf_read.h"
#include "io_failure.h"
#include "metadata_editor.h"

namespace formats {

namespace {

// The first read: most tags and their padding fit in it.
constexpr std::size_t kFirstReadBytes = 16 * 1024;

} // namespace

HRESULT FileHead::Open(wmeditor::FileLayer& layer, const WCHAR* path, std::uint64_t limit) {
    using wmeditor::IoStatus;
    Close();
    stat_ = wmeditor::FileStat();
    size_ = 0;
    const IoStatus opened = layer.OpenRead(path, &handle_);
    if (opened == IoStatus::BadPath) return WMED_E_BAD_PATH;
    if (opened == IoStatus::NotRegular) return WMED_E_NOT_REGULAR_FILE;
    if (opened != IoStatus::Ok) return wmeditor::FailureFrom(WMED_E_CANNOT_READ, opened);
    layer_ = &layer;
    limit_ = limit;
    const IoStatus stated = layer.Stat(handle_, &stat_);
    if (stated != IoStatus::Ok) {
        Close();
        return wmeditor::FailureFrom(WMED_E_CANNOT_READ, stated);
    }
    if (!stat_.regular) {
        Close();
        return WMED_E_NOT_REGULAR_FILE;
    }
    return S_OK;
}

void FileHead::Adopt(const std::uint8_t* bytes, std::size_t size, const wmeditor::FileStat& stat) {
    Close();
    stat_ = stat;
    limit_ = size;
    data_ = wmeditor::PageAligned(&storage_, size);
    if (size != 0) std::memcpy(data_, bytes, size);
    size_ = size;
}

HRESULT FileHead::Need(std::uint64_t size) {
    if (size > stat_.size) size = stat_.size;
    if (size <= size_) return S_OK;
    if (size > limit_) return WMED_E_LIMIT;
    if (handle_ == wmeditor::kNoHandle) return S_OK; // all there is
    // Read ahead: twice what is there, at least the first read, within bounds.
    std::uint64_t want = size_ * 2 > kFirstReadBytes ? size_ * 2 : kFirstReadBytes;
    if (want < size) want = size;
    if (want > stat_.size) want = stat_.size;
    if (want > limit_) want = limit_;
    return Grow(static_cast<std::size_t>(want));
}

HRESULT FileHead::Grow(std::size_t want) {
    std::vector<std::uint8_t> grown;
    std::uint8_t* const at = wmeditor::PageAligned(&grown, want);
    if (size_ != 0) std::memcpy(at, data_, size_);
    const std::size_t asked = want - size_;
    std::size_t done = 0;
    const wmeditor::IoStatus read =
        wmeditor::ReadFully(*layer_, handle_, size_, at + size_, asked, &done);
    if (read != wmeditor::IoStatus::Ok) return wmeditor::FailureFrom(WMED_E_CANNOT_READ, read);
    storage_.swap(grown);
    data_ = at;
    size_ += done;
    // The file ended early: it shrank since the Stat, and the size the save
    // checks is what was read.
    if (done != asked) stat_.size = size_;
    return S_OK;
}

void FileHead::Close() {
    if (handle_ != wmeditor::kNoHandle && layer_) layer_->Close(handle_);
    handle_ = wmeditor::kNoHandle;
}

} // namespace formats
