// The ID3v2 tag editor: it reads the tag at the start of a file, gives every
// value of its text frames as UTF-16, takes new values and writes them back
// with the ASF editor's guarantees: only the changed span, one write after the
// check that the file is still the one read, the tag's size kept so that no
// byte of audio moves. A tag it cannot read whole and safely is refused at
// Open; a tag appended at the end and an ID3v1 tag are never changed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "file_layer.h"
#include "id3_replace.h"
#include "id3_tag.h"

namespace id3 {

// What the file holds besides the tag at its start, which is never changed.
struct Notices {
    bool v1Tag = false;          // an ID3v1 tag in the last 128 bytes
    bool v1HighBytes = false;    // ... with a byte above 0x7F in its text (Shift-JIS, often)
    // ... in its title, artist and album fields: bits 0, 1 and 2.
    unsigned v1HighFields = 0;
    bool appendedTag = false;    // an ID3v2 tag at the end (a footer before any ID3v1 tag)
    bool seekFrame = false;      // 2.4 SEEK: another tag later in the file
    // Those later tags that could be read whole: their values are read, never
    // changed.
    std::vector<Tag> laterTags;
    std::vector<std::uint64_t> laterOffsets; // where each lies in the file
};

struct ValueInfo {
    const char* frame;        // the frame's id, "TIT2" or "TT2"
    std::size_t frameIndex;   // in the tag's frames
    std::size_t valueIndex;   // among the frame's values
    Encoding encoding;
    Hold hold;
};

// SetValue's answers.
enum class SetResult {
    Set,
    Held,            // the frame is held (see ValueInfo::hold)
    Unsynchronised,  // the change would need the unsynchronisation redone
    NoRoom,          // the change needs room the tag does not give (a footer, too little padding)
    BadValue,        // another unit count in UTF-16, a NUL, units that UTF-8 cannot hold
};

class Id3Editor {
public:
    explicit Id3Editor(wmeditor::FileLayer& layer = wmeditor::DefaultFileLayer()) : layer_(layer) {}

    // Reads the tag at the start of the file: S_OK, or the editor's failures
    // (metadata_editor.h): WMED_E_NOT_ASF for a file that neither begins with
    // an ID3v2 tag nor with an MPEG audio frame (an MP3 with no ID3v2 tag
    // opens with no values), WMED_E_DAMAGED, WMED_E_LIMIT, WMED_E_CANNOT_READ with the cause,
    // WMED_E_NOT_REGULAR_FILE, WMED_E_BAD_PATH. Nothing stays open.
    HRESULT Open(const WCHAR* path);
    void Close();
    bool IsOpen() const { return open_; }
    bool HasTag() const { return tag_.major != 0; }

    const Tag& tag() const { return tag_; }
    const Notices& notices() const { return notices_; }

    // The text values, over every text frame in tag order.
    std::size_t ValueCount() const { return values_.size(); }
    ValueInfo Info(std::size_t index) const;
    // The value's units as they stand now (after any SetValue), with no NUL.
    void GetValue(std::size_t index, std::vector<WCHAR>* units) const;
    SetResult SetValue(std::size_t index, const WCHAR* units, std::size_t count);
    bool Changed() const { return !edits_.empty(); }

    // Writes the changes, if any: S_OK; WMED_E_CHANGED_ON_DISK or WMED_E_WRITE
    // with its cause, the file then unchanged.
    HRESULT Flush();

    // What Flush would write, for a journal kept before it: the file's state
    // as read (the identity and size Flush checks) and the one span it writes,
    // from the first to the last byte that change (`before` as read, `written`
    // of the same size); no span (empty) when nothing changes.
    HRESULT PendingSave(wmeditor::FileStat* stat, std::uint64_t* offset,
                        std::vector<std::uint8_t>* before, std::vector<std::uint8_t>* written) const;

private:
    struct ValueRef {
        std::size_t frame;
        std::size_t value;
    };
    HRESULT ReadTag(wmeditor::FileHandle handle);
    // The tag as Flush would write it; false if the edits cannot be laid out.
    bool RenderNext(std::vector<std::uint8_t>* next) const;
    void ReadTail(wmeditor::FileHandle handle);
    // Reads the tag of `size` bytes at `offset` into the notices' later tags,
    // if it lies after the first tag and parses whole.
    void ReadLaterTag(wmeditor::FileHandle handle, std::uint64_t offset, std::uint64_t size);
    void ReadSeekTarget(wmeditor::FileHandle handle);
    void ListValues();
    const Frame& CurrentFrame(std::size_t frame, std::vector<TextValue>* values) const;

    wmeditor::FileLayer& layer_;
    bool open_ = false;
    std::vector<WCHAR> path_;
    wmeditor::FileStat stat_;
    std::vector<std::uint8_t> bytes_; // the tag as read, or as last written
    Tag tag_;
    Notices notices_;
    std::vector<ValueRef> values_;
    FrameEdits edits_;                                   // new texts, by frame
    std::map<std::size_t, std::vector<TextValue>> editedValues_; // their values
    std::vector<std::uint8_t> firstRead_; // the first read's buffer, kept from file to file
    std::vector<std::uint8_t> scratch_;
};

} // namespace id3
