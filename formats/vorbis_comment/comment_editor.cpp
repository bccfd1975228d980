// The editor over a comment container: open, values, and the save.
#include "comment_editor.h"

#include "comment_limits.h"
#include "metadata_editor.h"

namespace vorbis {

// Keeps a file's comment list in memory with edits laid over it, and saves them through the
// container. Open and Flush both end in Load, which has the container find the comments and then
// resets the edits. SetValue records edits by field index, PlanSave renders them into a new head
// without writing, and Flush writes that head. Rebuild works from what the container learned in
// its last Read, so Load must follow each save.
CommentEditor::CommentEditor(std::unique_ptr<CommentContainer> container,
                             wmeditor::FileLayer& layer)
    : container_(std::move(container)), layer_(layer) {}

HRESULT CommentEditor::Open(const WCHAR* path) {
    if (open_) return WMED_E_FILE_OPEN;
    formats::FileHead head;
    HRESULT hr = head.Open(layer_, path, kMaxHeadBytes);
    if (FAILED(hr)) return hr;
    hr = Load(head);
    // Load has copied the bytes it keeps, so the head can be closed whether it succeeded or not.
    head.Close();
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    path_ = path;
    open_ = true;
    return S_OK;
}

HRESULT CommentEditor::Load(formats::FileHead& head) {
    std::size_t headSize = 0;
    bool found = false;
    std::vector<std::uint8_t> comments;
    HRESULT hr = container_->Read(head, &headSize, &comments, &found);
    if (FAILED(hr)) return hr;
    CommentList list;
    if (found) {
        hr = ParseCommentList(comments.data(), comments.size(), &list);
        if (FAILED(hr)) return hr;
    }
    stat_ = head.stat();
    head_.assign(head.data(), head.data() + headSize);
    // Bytes read beyond the head are kept so that Flush can give Load the same run again without
    // reading the file.
    past_.assign(head.data() + headSize, head.data() + head.size());
    comments_.swap(comments);
    list_ = std::move(list);
    // One slot per field, where nullopt means the file's value stands. With no comments found
    // there are no slots, and SetValue refuses every index.
    values_.assign(list_.fields.size(), std::nullopt);
    changes_ = 0;
    return S_OK;
}

void CommentEditor::Close() {
    open_ = false;
    path_.clear();
    stat_ = wmeditor::FileStat();
    head_.clear();
    past_.clear();
    comments_.clear();
    list_ = CommentList();
    values_.clear();
    changes_ = 0;
}

std::string_view CommentEditor::Name(std::size_t index) const {
    return FieldName(comments_.data(), list_.fields[index]);
}

std::string_view CommentEditor::Value(std::size_t index) const {
    // A pending edit hides the file's value. The index is not checked here.
    if (values_[index]) return *values_[index];
    return FieldValue(comments_.data(), list_.fields[index]);
}

HRESULT CommentEditor::SetValue(std::size_t index, std::string_view value) {
    if (!open_) return WMED_E_NO_FILE;
    if (index >= values_.size()) return E_INVALIDARG;
    // Compared with the file's value, not the pending one. If the file has A, setting B makes
    // changes_ 1, C leaves it at 1, and A again drops the edit and returns it to 0.
    const bool same = value == FieldValue(comments_.data(), list_.fields[index]);
    if (values_[index] && same) {
        values_[index].reset();
        --changes_;
    } else if (!same) {
        if (!values_[index]) ++changes_;
        values_[index] = std::string(value);
    }
    return S_OK;
}

HRESULT CommentEditor::PlanSave(std::vector<std::uint8_t>* newHead) const {
    if (!open_) return WMED_E_NO_FILE;
    if (changes_ == 0) {
        *newHead = head_;
        return S_OK;
    }
    std::vector<Replacement> replacements;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (values_[i]) replacements.push_back({i, *values_[i]});
    std::vector<std::uint8_t> comments;
    if (!RenderCommentList(comments_.data(), comments_.size(), list_, replacements, &comments) ||
        comments.size() > kMaxCommentBytes)
        return WMED_E_VALUE_TOO_LARGE;
    return container_->Rebuild(head_, comments, newHead);
}

HRESULT CommentEditor::Flush() {
    if (!open_) return WMED_E_NO_FILE;
    if (changes_ == 0) return S_OK;
    std::vector<std::uint8_t> newHead;
    HRESULT hr = PlanSave(&newHead);
    if (FAILED(hr)) return hr;
    // SaveHead gets a copy, so a failed save leaves stat_ and the pending edits as they were.
    wmeditor::FileStat stat = stat_;
    hr = formats::SaveHead(layer_, path_.c_str(), &stat, head_, newHead, &readBack_);
    if (FAILED(hr)) return hr;
    // The file now holds the new head: read it as the file would be read.
    newHead.insert(newHead.end(), past_.begin(), past_.end());
    formats::FileHead saved;
    saved.Adopt(newHead.data(), newHead.size(), stat);
    hr = Load(saved);
    // The container rebuilt what it can read; anything else is a fault here.
    return FAILED(hr) ? E_FAIL : S_OK;
}

} // namespace vorbis
