// The MP4 tag editor: the text values of the iTunes-style items in
// moov/udta/meta/ilst, read and changed as UTF-16 text, and saved with the
// promise of the Windows Media editor. Open reads the atom headers down to
// moov's children and the udta whole, never the media data; a save that keeps
// every atom's place writes the changed span with one write, after a check
// that the file is still the one read; a size change is given to a free atom
// (mp4_render.h); where none can take it, the file is rewritten beside itself
// with its chunk offsets corrected and renamed over the old one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "file_layer.h"
#include "mp4_read.h"
#include "mp4_render.h"
#include "mp4_text.h"
#include "mp4_tree.h"

namespace mp4 {

// What a Flush will do.
enum class SaveKind {
    Nothing, // no value changed
    InPlace, // one write of `written` at `offset`, where the file holds `before`
    Rewrite, // a new file beside the old one, renamed over it: the old moov,
             // `before` at `offset`, replaced with `moov`
};

struct SavePlan {
    SaveKind kind = SaveKind::Nothing;
    std::uint64_t offset = 0;
    Bytes before, written;
    Bytes moov; // Rewrite: the new moov, its chunk offsets corrected
};

class Mp4Editor {
public:
    explicit Mp4Editor(wmeditor::FileLayer& layer = wmeditor::DefaultFileLayer());
    ~Mp4Editor();
    Mp4Editor(const Mp4Editor&) = delete;
    Mp4Editor& operator=(const Mp4Editor&) = delete;

    // Opens the file and reads its layout and tags. WMED_E_FILE_OPEN while a
    // file is open; WMED_E_NOT_ASF for a file that is not MP4 (the name says
    // nothing); WMED_E_DAMAGED, WMED_E_LIMIT, WMED_E_NOT_REGULAR_FILE,
    // WMED_E_BAD_PATH, WMED_E_CANNOT_READ with the cause; nothing stays open
    // on failure.
    HRESULT Open(const WCHAR* path);
    // Forgets the file and every change not flushed. WMED_E_NO_FILE if none.
    HRESULT Close();

    // The data atoms of every item of every ilst, in file order, as read.
    const std::vector<Value>& Values() const { return tree_.values; }
    // The value's text as it is now (changed or not). WMED_E_BAD_VALUE if it
    // is not text (type 1 or 2) or not well-formed in its encoding.
    HRESULT GetText(std::size_t index, Text* text) const;
    // Sets the value's text, in the value's own encoding. WMED_E_BAD_VALUE as
    // for GetText, or for text that is not well-formed UTF-16.
    HRESULT SetText(std::size_t index, const WCHAR* text, std::size_t units);

    // Forgets the change of the value, if any.
    void Unset(std::size_t index);
    // The value's bytes as they are now (changed or not), whatever its type.
    void ValueBytes(std::size_t index, const std::uint8_t** bytes, std::size_t* size) const;
    bool IsOpen() const { return open_; }

    // What Flush would write now. WMED_E_UNSUPPORTED where the change fits no
    // free atom and a rewrite cannot keep the file right (a fragmented file,
    // sample auxiliary offsets, an atom grown past its header's form);
    // WMED_E_LIMIT, WMED_E_DAMAGED or WMED_E_CANNOT_READ for the wider read
    // that a size change may need.
    HRESULT Plan(const SavePlan** plan);
    // The file's identity and size as Open found them and the save checks them.
    const wmeditor::FileStat& FileState() const { return layout_.stat; }

    // Writes the changes by the plan. S_OK with nothing written if nothing
    // changed. WMED_E_CHANGED_ON_DISK, WMED_E_WRITE with the cause.
    HRESULT Flush();

private:
    const std::uint8_t* Original(const Value& value) const {
        return doc_.data() + (value.at - docStart_);
    }
    HRESULT Load(const WCHAR* path);
    HRESULT LoadTags();
    HRESULT LoadTagsFrom(Bytes bytes); // the udta run at docStart_
    HRESULT Widen();
    HRESULT HoldForReading();
    HRESULT MakePlan();
    void Forget();

    wmeditor::FileLayer& layer_;
    wmeditor::PathString path_;
    bool open_ = false;
    wmeditor::FileHandle handle_ = wmeditor::kNoHandle; // for reading, from Open until Close or a rewrite
    ReadWindow window_;
    FileLayout layout_;
    Bytes doc_;                // the bytes held, as the file has them
    std::uint64_t docStart_ = 0;
    bool wide_ = false;        // doc_ is moov whole, with any small free atom beside it
    Tree tree_;
    std::vector<Bytes> edits_; // by value: the new bytes, where `edited_`
    std::vector<bool> edited_;
    SavePlan plan_;
    bool planned_ = false;
    Bytes readBack_;
};

} // namespace mp4
