// The ID3v2 editor: Open (the tag at the start, the notices at the end),
// the values of the text frames, SetValue's checks, and Flush through the
// in-place save that the ASF editor uses too.
#include "id3_editor.h"

#include <cstring>

#include <metadata_editor.h>

#include "asf_read.h"
#include "save_in_place.h"
#include "id3_limits.h"
#include "id3_resize.h"
#include "id3_text.h"
#include "io_failure.h"

namespace id3 {

using wmeditor::FailureFrom;
using wmeditor::FileHandle;
using wmeditor::IoStatus;

namespace {

// Reads the ID3v2 tag at a file's start into memory, lists its text values under flat indexes,
// keeps changes aside and saves them in place. Open fills stat_, bytes_ and tag_ and closes the
// file again, so the calls after it work from memory until Flush. SetValue stores a frame's whole
// new text in edits_ and its value offsets in editedValues_, under the same frame index, and
// GetValue reads through both. PendingSave and Flush both render with RenderNext, so the preview
// and the save start from the same bytes.
constexpr std::size_t kV1Bytes = 128;
constexpr std::size_t kFirstReadBytes = 4096;

// True if the bytes begin an MPEG audio frame header: the sync bits, and no
// reserved version, layer, bit rate or sample rate.
bool IsMpegAudioFrame(const std::uint8_t* bytes, std::size_t have) {
    if (have < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
    const unsigned version = (bytes[1] >> 3) & 3, layer = (bytes[1] >> 1) & 3;
    // FF FB 90 gives version 3, layer 1, bit rate 9 and sample rate 0, which passes.
    const unsigned bitrate = bytes[2] >> 4, rate = (bytes[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

} // namespace

// Closes the previous file first, so pending edits are dropped and a failed Open leaves no file
// open.
HRESULT Id3Editor::Open(const WCHAR* path) {
    Close();
    FileHandle handle = wmeditor::kNoHandle;
    const IoStatus opened = layer_.OpenRead(path, &handle);
    if (opened == IoStatus::BadPath) return WMED_E_BAD_PATH;
    if (opened == IoStatus::NotRegular) return WMED_E_NOT_REGULAR_FILE;
    if (opened != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, opened);
    HRESULT hr;
    const IoStatus stated = layer_.Stat(handle, &stat_);
    if (stated != IoStatus::Ok) hr = FailureFrom(WMED_E_CANNOT_READ, stated);
    else if (!stat_.regular) hr = WMED_E_NOT_REGULAR_FILE;
    else hr = ReadTag(handle);
    if (SUCCEEDED(hr)) {
        // These two only add notices and return nothing, so a trouble at the file's end does not
        // fail the Open. The tail goes first: ReadLaterTag then recognises a SEEK target that is
        // the appended tag.
        ReadTail(handle);
        ReadSeekTarget(handle);
    }
    layer_.Close(handle); // read only: nothing to lose
    if (FAILED(hr)) {
        bytes_.clear();
        tag_.Clear();
        return hr;
    }
    for (std::size_t n = 0;; ++n)
        if (path[n] == 0) {
            // The copy includes the terminating NUL, because Flush passes path_.data() on as a C
            // string.
            path_.assign(path, path + n + 1);
            break;
        }
    ListValues();
    open_ = true;
    return S_OK;
}

HRESULT Id3Editor::ReadTag(FileHandle handle) {
    // One read of the first page holds the tags that most writers leave (a
    // few hundred bytes to 4 KiB); a larger one takes a second read.
    const std::size_t want =
        stat_.size < kFirstReadBytes ? static_cast<std::size_t>(stat_.size) : kFirstReadBytes;
    std::size_t done = 0;
    firstRead_.resize(kFirstReadBytes);
    IoStatus read = wmeditor::ReadFully(layer_, handle, 0, firstRead_.data(), want, &done);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, read);
    std::size_t size = 0;
    HRESULT hr = TagSizeFrom(firstRead_.data(), done, &size);
    // Success with bytes_ and tag_ empty: no values are listed, and ReadTail treats the whole file
    // as lying after the tag.
    if (hr == WMED_E_NOT_ASF && IsMpegAudioFrame(firstRead_.data(), done)) {
        bytes_.clear(); // an MP3 with no tag at its start: nothing to fold
        return S_OK;
    }
    if (FAILED(hr)) return hr;
    // The size comes from the file itself, so it is checked against the file and the limit before
    // any buffer is sized by it.
    if (size > stat_.size) return WMED_E_DAMAGED;
    if (size > kMaxTagBytes) return WMED_E_LIMIT;
    if (done < want) return WMED_E_CHANGED_ON_DISK; // it shrank since the Stat
    if (size <= done) {
        bytes_.assign(firstRead_.begin(), firstRead_.begin() + size);
    } else {
        // The bytes already read are kept and only the rest is fetched: for a tag of 10,000 bytes,
        // 4,096 are copied and 5,904 read from offset 4,096.
        bytes_.resize(size);
        std::memcpy(bytes_.data(), firstRead_.data(), done);
        std::size_t more = 0;
        read = wmeditor::ReadFully(layer_, handle, done, bytes_.data() + done, size - done, &more);
        if (read != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, read);
        if (more != size - done) return WMED_E_CHANGED_ON_DISK;
    }
    hr = ParseTag(bytes_.data(), bytes_.size(), &tag_);
    if (FAILED(hr)) return hr;
    notices_.seekFrame = tag_.seekFrame;
    return S_OK;
}

void Id3Editor::ReadTail(FileHandle handle) {
    // The last 128 bytes, and the ten before: an ID3v1 tag, an appended footer.
    const std::uint64_t after = stat_.size - bytes_.size();
    // Counting from the end of the leading tag keeps that tag's own bytes from being taken for a
    // trailing one. The subtraction cannot wrap, since ReadTag refused a tag larger than the file.
    const std::size_t want = after < kV1Bytes + kHeaderBytes ? static_cast<std::size_t>(after)
                                                              : kV1Bytes + kHeaderBytes;
    if (want < kHeaderBytes) return;
    std::uint8_t tail[kV1Bytes + kHeaderBytes];
    std::size_t done = 0;
    if (wmeditor::ReadFully(layer_, handle, stat_.size - want, tail, want, &done) != IoStatus::Ok ||
        done != want)
        return;
    // Where a footer would end within tail: at the file's end, or just before an ID3v1 tag if
    // there is one.
    std::size_t end = want;
    if (want >= kV1Bytes && std::memcmp(tail + want - kV1Bytes, "TAG", 3) == 0) {
        notices_.v1Tag = true;
        // Title, artist, album, year and comment; the genre byte is a number.
        const std::size_t v1 = want - kV1Bytes;
        for (std::size_t i = v1 + 3; i < want - 1; ++i)
            if (tail[i] > 0x7F) {
                notices_.v1HighBytes = true;
                // Title, artist and album take 30 bytes each after "TAG" and get bits 0 to 2. A
                // high byte at v1 + 40 gives (40 - 3) / 30 = 1, the artist. Year and comment set
                // only v1HighBytes.
                if (i < v1 + 93) notices_.v1HighFields |= 1u << ((i - v1 - 3) / 30);
            }
        end = want - kV1Bytes;
    }
    if (end >= kHeaderBytes && std::memcmp(tail + end - kHeaderBytes, "3DI", 3) == 0) {
        notices_.appendedTag = true;
        // The footer repeats the header: the tag's body lies before it.
        std::uint8_t header[kHeaderBytes];
        std::memcpy(header, tail + end - kHeaderBytes, kHeaderBytes);
        // The footer differs from a header in its identifier, so with "ID3" put in, TagSizeFrom
        // can read it.
        std::memcpy(header, "ID3", 3);
        std::size_t size = 0;
        // The same point as an offset in the file: with 10,000 bytes, 138 read and an ID3v1 tag
        // found, end is 10 and footerEnd is 9,872.
        const std::uint64_t footerEnd = stat_.size - want + end;
        if (SUCCEEDED(TagSizeFrom(header, kHeaderBytes, &size)) && size <= footerEnd)
            ReadLaterTag(handle, footerEnd - size, size);
    }
}

void Id3Editor::ReadSeekTarget(FileHandle handle) {
    for (const Frame& frame : tag_.frames) {
        // 14 bytes are the frame's ten-byte header and the four-byte offset; a shorter SEEK frame
        // is passed over. The first one long enough is the only one followed.
        if (std::strcmp(frame.id, "SEEK") != 0 || frame.end - frame.offset < 14) continue;
        const std::uint8_t* data = bytes_.data() + frame.offset + 10;
        // The offset counts from the end of this tag: 00 00 01 00 after a tag of 2,000 bytes
        // points at 2,256.
        const std::uint64_t offset = bytes_.size() + ((std::uint64_t(data[0]) << 24) |
                                                      (data[1] << 16) | (data[2] << 8) | data[3]);
        std::uint8_t header[kHeaderBytes];
        std::size_t done = 0, size = 0;
        if (offset + kHeaderBytes > stat_.size ||
            wmeditor::ReadFully(layer_, handle, offset, header, kHeaderBytes, &done) != IoStatus::Ok ||
            done != kHeaderBytes || FAILED(TagSizeFrom(header, done, &size)))
            return;
        ReadLaterTag(handle, offset, size);
        return;
    }
}

void Id3Editor::ReadLaterTag(FileHandle handle, std::uint64_t offset, std::uint64_t size) {
    // The last subtraction relies on an offset within the file, which both callers make sure of. A
    // tag that would overlap the leading one is ignored.
    if (offset < bytes_.size() || size > kMaxTagBytes || size > stat_.size - offset) return;
    for (const std::uint64_t known : notices_.laterOffsets)
        if (known == offset) return; // the SEEK frame's target is the appended tag
    std::vector<std::uint8_t> later(static_cast<std::size_t>(size));
    std::size_t done = 0;
    if (wmeditor::ReadFully(layer_, handle, offset, later.data(), later.size(), &done) != IoStatus::Ok ||
        done != later.size())
        return;
    Tag model;
    if (FAILED(ParseTag(later.data(), later.size(), &model))) return;
    // Both lists grow together, so a tag and its offset share an index. A later tag that cannot be
    // read or parsed is in neither.
    notices_.laterTags.push_back(std::move(model));
    notices_.laterOffsets.push_back(offset);
}

// Flattens frames and their values in file order: frames with 2, 0 and 1 values give (0,0), (0,1),
// (2,0). SetValue keeps each frame's number of values, so an index stays good across edits.
void Id3Editor::ListValues() {
    values_.clear();
    for (std::size_t f = 0; f < tag_.frames.size(); ++f)
        for (std::size_t v = 0; v < tag_.frames[f].values.size(); ++v) values_.push_back({f, v});
}

// Forgets pending edits without writing them. There is no handle to close, since Open gave its own
// back.
void Id3Editor::Close() {
    open_ = false;
    path_.clear();
    bytes_.clear();
    tag_.Clear();
    notices_ = Notices();
    values_.clear();
    edits_.clear();
    editedValues_.clear();
    stat_ = wmeditor::FileStat();
}

// The frame returned is the one read from the file; only the values reflect an edit. A caller that
// needs the matching text must look in edits_ itself.
const Frame& Id3Editor::CurrentFrame(std::size_t frame, std::vector<TextValue>* values) const {
    const auto edited = editedValues_.find(frame);
    *values = edited != editedValues_.end() ? edited->second : tag_.frames[frame].values;
    return tag_.frames[frame];
}

ValueInfo Id3Editor::Info(std::size_t index) const {
    const ValueRef& ref = values_[index];
    const Frame& frame = tag_.frames[ref.frame];
    return {frame.id, ref.frame, ref.value, frame.encoding, frame.hold};
}

void Id3Editor::GetValue(std::size_t index, std::vector<WCHAR>* units) const {
    const ValueRef& ref = values_[index];
    std::vector<TextValue> values;
    const Frame& frame = CurrentFrame(ref.frame, &values);
    const auto edit = edits_.find(ref.frame);
    // Text and offsets must come from the same state of the frame: an edit that lengthens one
    // value shifts those behind it.
    const std::vector<std::uint8_t>& text = edit != edits_.end() ? edit->second : frame.text;
    const TextValue& value = values[ref.value];
    DecodeValue(text.data() + value.begin, value.end - value.begin, frame.encoding, value.bigEndian,
                units);
}

// Changes nothing until every check has passed, so a refused value leaves earlier edits intact.
// The index must be below the number of listed values.
SetResult Id3Editor::SetValue(std::size_t index, const WCHAR* units, std::size_t count) {
    const ValueRef& ref = values_[index];
    std::vector<TextValue> values;
    const Frame& frame = CurrentFrame(ref.frame, &values);
    if (frame.hold != Hold::None) return SetResult::Held;
    // NUL separates the values of a frame, so one inside a value would split it in two.
    for (std::size_t i = 0; i < count; ++i)
        if (units[i] == 0) return SetResult::BadValue;
    const TextValue& value = values[ref.value];
    std::vector<std::uint8_t> encoded;
    if (!EncodeValue(units, count, frame.encoding, value.bigEndian, &encoded))
        return SetResult::BadValue;
    // Outside UTF-8, a value can only be replaced by one of exactly as many bytes.
    if (frame.encoding != Encoding::Utf8 && encoded.size() != value.end - value.begin)
        return SetResult::BadValue;

    const auto edit = edits_.find(ref.frame);
    std::vector<std::uint8_t> text = edit != edits_.end() ? edit->second : frame.text;
    // Only this value's bytes are exchanged; the frame's other values stay, including their
    // earlier edits.
    text.erase(text.begin() + value.begin, text.begin() + value.end);
    text.insert(text.begin() + value.begin, encoded.begin(), encoded.end());

    if (frame.unsynchronised &&
        (text.size() != frame.text.size() || !KeepsUnsynchronisation(frame, text)))
        return SetResult::Unsynchronised;
    if (text.size() != frame.text.size()) {
        // The padding must take the change, and the tag must allow padding.
        if (tag_.footer) return SetResult::NoRoom;
        // Growth is measured from the texts in the file, because an edit replaces a frame's whole
        // text. With 20 bytes of padding, another frame grown by 15 and this one by 6, the sum of
        // 21 is refused; a frame that shrank counts as negative and makes room.
        std::ptrdiff_t growth = static_cast<std::ptrdiff_t>(text.size()) -
                                static_cast<std::ptrdiff_t>(frame.text.size());
        for (const auto& [other, otherText] : edits_)
            if (other != ref.frame)
                growth += static_cast<std::ptrdiff_t>(otherText.size()) -
                          static_cast<std::ptrdiff_t>(tag_.frames[other].text.size());
        if (growth > static_cast<std::ptrdiff_t>(tag_.paddingEnd - tag_.framesEnd))
            return SetResult::NoRoom;
    }

    Frame split = frame;
    split.text = text;
    // Splitting a copy again yields the new value offsets, and shows whether the frame still has
    // as many values as before. A different number would put the flat indexes out of step.
    SplitValues(&split, tag_.major);
    if (split.hold != Hold::None || split.values.size() != frame.values.size())
        return SetResult::BadValue;
    // Setting the old text back removes the edit, so Flush has nothing to write once the last one
    // is undone.
    if (text == frame.text) {
        edits_.erase(ref.frame);
        editedValues_.erase(ref.frame);
    } else {
        edits_[ref.frame] = std::move(text);
        editedValues_[ref.frame] = std::move(split.values);
    }
    return SetResult::Set;
}

// Works on a copy of the tag, so bytes_ still holds what the file had, for the save to compare
// with. False means the edits could not be laid out.
bool Id3Editor::RenderNext(std::vector<std::uint8_t>* next) const {
    *next = bytes_;
    if (EditsKeepSizes(tag_, edits_)) {
        RenderReplace(tag_, edits_, next);
        return true;
    }
    return RenderResize(tag_, edits_, next);
}

// Shows what Flush would change, without touching the file: the offset, and the old and new bytes
// from the first to the last difference. Both lists empty means there is nothing to write.
HRESULT Id3Editor::PendingSave(wmeditor::FileStat* stat, std::uint64_t* offset,
                               std::vector<std::uint8_t>* before,
                               std::vector<std::uint8_t>* written) const {
    if (!open_) return WMED_E_NO_FILE;
    *stat = stat_;
    *offset = 0;
    before->clear();
    written->clear();
    if (edits_.empty()) return S_OK;
    std::vector<std::uint8_t> next;
    if (!RenderNext(&next)) return WMED_E_UNSUPPORTED;
    std::size_t first = 0;
    while (first < next.size() && next[first] == bytes_[first]) ++first;
    if (first == next.size()) return S_OK;
    // Scanning back stops at first at the latest, where the bytes are known to differ. Both scans
    // rely on next being as long as bytes_.
    std::size_t end = next.size();
    while (next[end - 1] == bytes_[end - 1]) --end;
    *offset = first;
    before->assign(bytes_.begin() + first, bytes_.begin() + end);
    written->assign(next.begin() + first, next.begin() + end);
    return S_OK;
}

HRESULT Id3Editor::Flush() {
    if (!open_) return WMED_E_NO_FILE;
    if (edits_.empty()) return S_OK;
    std::vector<std::uint8_t> next;
    if (!RenderNext(&next)) return WMED_E_UNSUPPORTED; // SetValue checked it
    const wmeditor::SavedFile file{path_.data(), stat_, &bytes_};
    const HRESULT hr = wmeditor::SaveInPlace(layer_, file, next, &scratch_);
    // The edits are still there after a failed save, so Flush can be called again.
    if (FAILED(hr)) return hr;
    // The file holds the new tag now; read it as such.
    bytes_ = std::move(next);
    Tag written;
    if (FAILED(ParseTag(bytes_.data(), bytes_.size(), &written))) {
        Close(); // not reached: the new tag is laid out as the old one was
        return S_OK;
    }
    tag_ = std::move(written);
    // The parsed frames now contain the edits; kept any longer, they would count as pending again.
    edits_.clear();
    editedValues_.clear();
    ListValues();
    return S_OK;
}

} // namespace id3
