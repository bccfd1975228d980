// The tag editor of the files that carry a Vorbis comment list (FLAC, Ogg
// Vorbis, Opus): it reads only the file's head, finds the list through its
// container, lets values be set, and saves the head again: in place and of
// the same size wherever the container gives room, else by a rewrite beside
// the file. Like the ASF editor it opens for reading at Open, for writing only
// inside Flush, after checking that the file is still the one read.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comment_list.h"
#include "file_head.h"
#include "file_layer.h"
#include "head_save.h"

namespace vorbis {

// What holds the comment list in a file: its format's blocks or pages.
class CommentContainer {
public:
    virtual ~CommentContainer() = default;
    // The format's name, for reports ("FLAC", "Ogg Vorbis", "Opus").
    virtual const char* FormatName() const = 0;
    // Parses the head, reading as much of it as needed. On success `*headSize`
    // is the size of the head (the bytes a save may rewrite) and `*comments`
    // the comment list as stored, with whatever its container keeps after it
    // up to the end of the container's unit; `*found` is false for a file
    // with no comment list at all. WMED_E_NOT_ASF for content of another kind,
    // WMED_E_DAMAGED, WMED_E_LIMIT, or a read failure.
    virtual HRESULT Read(formats::FileHead& head, std::size_t* headSize,
                         std::vector<std::uint8_t>* comments, bool* found) = 0;
    // The head with `comments` in place of those Read gave: of the same size
    // wherever the format has room for the difference, else of another size.
    // WMED_E_VALUE_TOO_LARGE when the format cannot take them at all.
    virtual HRESULT Rebuild(const std::vector<std::uint8_t>& head,
                            const std::vector<std::uint8_t>& comments,
                            std::vector<std::uint8_t>* newHead) const = 0;
};

class CommentEditor {
public:
    CommentEditor(std::unique_ptr<CommentContainer> container, wmeditor::FileLayer& layer);

    const char* FormatName() const { return container_->FormatName(); }

    // Reads the head of the file at `path`. WMED_E_FILE_OPEN if a file is open.
    HRESULT Open(const WCHAR* path);
    // Forgets the file and every change not flushed.
    void Close();
    bool IsOpen() const { return open_; }

    std::size_t FieldCount() const { return list_.fields.size(); }
    // True if the field is "NAME=value"; false for one with no '='.
    bool HasValue(std::size_t index) const { return list_.fields[index].nameEnd != list_.fields[index].end; }
    // The field's name and its value (as set, else as read), UTF-8 as stored.
    std::string_view Name(std::size_t index) const;
    std::string_view Value(std::size_t index) const;
    // Gives the field a new value. E_INVALIDARG past the fields.
    HRESULT SetValue(std::size_t index, std::string_view value);
    bool HasChanges() const { return changes_ != 0; }

    // What a Flush would write now: the new head (same size as the old head:
    // in place; another size: a rewrite). WMED_E_NO_FILE, or the container's
    // refusal.
    HRESULT PlanSave(std::vector<std::uint8_t>* newHead) const;
    // The head as read, and the file's state as the save will check it.
    const std::vector<std::uint8_t>& Head() const { return head_; }
    const wmeditor::FileStat& FileState() const { return stat_; }

    // Saves the changes, if any. Afterwards the editor holds the file as saved.
    HRESULT Flush();

private:
    HRESULT Load(formats::FileHead& head);

    std::unique_ptr<CommentContainer> container_;
    wmeditor::FileLayer& layer_;
    bool open_ = false;
    std::basic_string<WCHAR> path_;
    wmeditor::FileStat stat_;
    std::vector<std::uint8_t> head_;     // [0, head size) as read
    std::vector<std::uint8_t> past_;     // the bytes read after the head, which no save changes
    std::vector<std::uint8_t> comments_; // the list and what follows it, as read
    CommentList list_;
    std::vector<std::optional<std::string>> values_; // a field's new value, if set
    std::size_t changes_ = 0;
    std::vector<std::uint8_t> readBack_; // the save's buffer for the change check
};

} // namespace vorbis
