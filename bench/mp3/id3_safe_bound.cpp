// The safe lower bound for MP3: the least I/O that keeps every check the
// ID3v2 editor makes. Per file: open it read-only, read its tag (one read of
// the first 4 KiB, a second one only for a larger tag), parse and fold it in
// memory (the editor's own parser and layout), and close. Only for a file
// that changes, before that close an fstat for its identity; then open it for
// writing, fstat (the same device, inode and size), read the tag again and
// compare it with the first read, one pwrite of the span of changed bytes,
// close. No ID3v1 or appended-tag look at the end of the file.
//
// Usage: id3_safe_bound FILE...
// Prints nothing. Exit status 0, or 1 if a file could not be read or parsed or
// was changed in between (it is left as it was).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "fold_to_half_width.h"
#include "id3_replace.h"
#include "id3_resize.h"
#include "id3_tag.h"
#include "id3_text.h"

namespace {

constexpr std::size_t kFirstRead = 4096;

// Folds every value of TIT2, TALB and TPE2 (TT2, TAL, TP2) that may change
// into `edits`.
void FoldTag(const id3::Tag& tag, id3::FrameEdits* edits) {
    const char* const names[2][3] = {{"TIT2", "TALB", "TPE2"}, {"TT2", "TAL", "TP2"}};
    for (std::size_t f = 0; f < tag.frames.size(); ++f) {
        const id3::Frame& frame = tag.frames[f];
        if (frame.hold != id3::Hold::None) continue;
        bool wanted = false;
        for (const char* name : names[tag.major == 2]) wanted = wanted || !std::strcmp(name, frame.id);
        if (!wanted) continue;
        std::vector<std::uint8_t> text = frame.text;
        bool changed = false;
        // From the last value back, so that the offsets before stay right.
        for (std::size_t v = frame.values.size(); v-- > 0;) {
            const id3::TextValue& value = frame.values[v];
            std::vector<WCHAR> units;
            id3::DecodeValue(text.data() + value.begin, value.end - value.begin, frame.encoding,
                             value.bigEndian, &units);
            units.push_back(0);
            if (!FoldToHalfWidth(units.data(), units.size())) continue;
            std::vector<std::uint8_t> bytes;
            if (!id3::EncodeValue(units.data(), units.size() - 1, frame.encoding, value.bigEndian,
                                  &bytes))
                continue;
            text.erase(text.begin() + value.begin, text.begin() + value.end);
            text.insert(text.begin() + value.begin, bytes.begin(), bytes.end());
            changed = true;
        }
        if (changed && !(frame.unsynchronised && text.size() != frame.text.size()))
            (*edits)[f] = std::move(text);
    }
}

bool FoldFile(const char* path, std::vector<std::uint8_t>* tag, std::vector<std::uint8_t>* again) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    tag->resize(kFirstRead);
    const ssize_t got = pread(fd, tag->data(), kFirstRead, 0);
    std::size_t size = 0;
    if (got < 0 || FAILED(id3::TagSizeFrom(tag->data(), std::size_t(got), &size))) {
        close(fd);
        return false;
    }
    if (size > std::size_t(got)) {
        tag->resize(size);
        if (pread(fd, tag->data() + got, size - got, got) != ssize_t(size - got)) {
            close(fd);
            return false;
        }
    }
    tag->resize(size);
    id3::Tag model;
    if (FAILED(id3::ParseTag(tag->data(), size, &model))) {
        close(fd);
        return false;
    }
    id3::FrameEdits edits;
    FoldTag(model, &edits);
    std::vector<std::uint8_t> next = *tag;
    const bool laid = id3::EditsKeepSizes(model, edits)
                          ? (id3::RenderReplace(model, edits, &next), true)
                          : id3::RenderResize(model, edits, &next);
    std::size_t first = 0;
    while (laid && first < size && next[first] == (*tag)[first]) ++first;
    if (!laid || first == size) {
        close(fd);
        return true; // nothing to write
    }
    std::size_t end = size;
    while (next[end - 1] == (*tag)[end - 1]) --end;
    struct stat read;
    const bool stated = fstat(fd, &read) == 0;
    close(fd);
    if (!stated) return false;
    const int out = open(path, O_RDWR | O_CLOEXEC);
    if (out < 0) return false;
    struct stat now;
    again->resize(size);
    bool ok = fstat(out, &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino &&
              now.st_size == read.st_size && pread(out, again->data(), size, 0) == ssize_t(size) &&
              !std::memcmp(again->data(), tag->data(), size);
    if (ok) ok = pwrite(out, next.data() + first, end - first, off_t(first)) == ssize_t(end - first);
    close(out);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::uint8_t> tag, again;
    int status = 0;
    for (int i = 1; i < argc; ++i)
        if (!FoldFile(argv[i], &tag, &again)) status = 1;
    return status;
}
