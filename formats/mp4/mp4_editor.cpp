// The MP4 tag editor: Open, the values, the plan of a save, Flush.
#include "mp4_editor.h"

#include <cstring>

#include "io_failure.h"
#include "metadata_editor.h"
#include "mp4_chunk_offsets.h"
#include "mp4_limits.h"
#include "save_by_rewrite.h"
#include "save_in_place.h"

namespace mp4 {

using wmeditor::FailureFrom;
using wmeditor::IoStatus;

namespace {

// The offset of the first byte where `a` and `b` differ, or `size`.
std::size_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t at = 0;
    while (at < size && a[at] == b[at]) ++at;
    return at;
}

// Just past the last byte where they differ; they differ somewhere.
std::size_t EndOfDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // There is no stop at zero: equal buffers would run the loop below off the front, so MakePlan
    // calls this only after FirstDifference has found a difference.
    std::size_t end = size;
    while (a[end - 1] == b[end - 1]) --end;
    return end;
}

} // namespace

Mp4Editor::Mp4Editor(wmeditor::FileLayer& layer) : layer_(layer) {}

Mp4Editor::~Mp4Editor() { Forget(); }

void Mp4Editor::Forget() {
    // The handle decides, not open_, because a Load that failed halfway has a handle while open_
    // is still false.
    if (handle_ != wmeditor::kNoHandle) layer_.Close(handle_); // read only: nothing to lose
    handle_ = wmeditor::kNoHandle;
    open_ = wide_ = planned_ = false;
    window_.Forget();
    layout_ = FileLayout();
    doc_.clear();
    docStart_ = 0;
    tree_ = Tree();
    edits_.clear();
    edited_.clear();
    plan_ = SavePlan();
}

HRESULT Mp4Editor::Open(const WCHAR* path) {
    if (open_) return WMED_E_FILE_OPEN;
    if (!path) return E_POINTER;
    HRESULT hr;
    try {
        hr = Load(path);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // Load may stop at any step with the handle open and the layout half filled; Forget closes and
    // clears all of that.
    if (FAILED(hr)) Forget();
    return hr;
}

HRESULT Mp4Editor::Load(const WCHAR* path) {
    const IoStatus opened = layer_.OpenRead(path, &handle_);
    // Keeps Forget from closing a handle that was never opened.
    if (opened != IoStatus::Ok) handle_ = wmeditor::kNoHandle;
    if (opened == IoStatus::BadPath) return WMED_E_BAD_PATH;
    if (opened == IoStatus::NotRegular) return WMED_E_NOT_REGULAR_FILE;
    if (opened != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, opened);
    wmeditor::FileStat stat;
    const IoStatus stated = layer_.Stat(handle_, &stat);
    if (stated != IoStatus::Ok) return FailureFrom(WMED_E_CANNOT_READ, stated);
    if (!stat.regular) return WMED_E_NOT_REGULAR_FILE;
    HRESULT hr = ReadLayout(layer_, handle_, stat, &window_, &layout_);
    if (FAILED(hr)) return hr;
    hr = LoadTags();
    if (FAILED(hr)) return hr;
    path_ = path;
    // Set last, so the public methods accept the editor only once layout, tags and path are all in
    // place.
    open_ = true;
    return S_OK;
}

// Holds moov's children from the first udta to the last one.
HRESULT Mp4Editor::LoadTags() {
    const std::vector<Atom>& children = layout_.moovChildren;
    // `first` equal to the number of children means that no udta has been found yet.
    std::size_t first = children.size(), last = 0;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].type == kUdta) {
            if (first == children.size()) first = i;
            last = i;
        }
    wide_ = false;
    doc_.clear();
    if (first == children.size()) {
        // With no udta the run is empty, but its place still lies inside moov, so the distance
        // that Widen computes from docStart_ stays valid.
        docStart_ = layout_.top[layout_.moov].body();
        return LoadTagsFrom(Bytes());
    }
    docStart_ = children[first].offset;
    // Atoms between the udtas belong to the run too: udtas at 5000 to 5200 and 5300 to 5400 give
    // 400 bytes from 5000.
    const std::uint64_t size = children[last].end() - docStart_;
    if (size > kMaxUdtaBytes) return WMED_E_LIMIT;
    Bytes bytes;
    const HRESULT hr =
        ReadBytes(layer_, handle_, window_, docStart_, static_cast<std::size_t>(size), &bytes);
    if (FAILED(hr)) return hr;
    return LoadTagsFrom(std::move(bytes));
}

HRESULT Mp4Editor::LoadTagsFrom(Bytes bytes) {
    doc_ = std::move(bytes);
    // Parsing with docStart_ as the base gives values file offsets; Original subtracts docStart_
    // again to find them in doc_.
    const HRESULT hr = ParseTree(doc_.data(), doc_.size(), docStart_, Level::Moov, &tree_);
    if (FAILED(hr)) return hr;
    // Both lists run parallel to tree_.values, one entry per value, and this drops every pending
    // change.
    edits_.assign(tree_.values.size(), Bytes());
    edited_.assign(tree_.values.size(), false);
    return S_OK;
}

// Holds moov whole, with a small free atom on either side of it.
HRESULT Mp4Editor::Widen() {
    if (wide_) return S_OK;
    const std::vector<Atom>& top = layout_.top;
    const std::size_t m = layout_.moov;
    const Atom& moov = top[m];
    if (moov.size > kMaxMoovBytes) return WMED_E_LIMIT;
    auto small = [](const Atom& atom) { return IsFree(atom.type) && atom.size <= kMaxTopFreeBytes; };
    // With a free atom at 900 to 1000, moov at 1000 to 6000 and a free atom at 6000 to 6500, both
    // free atoms small enough, the span read is 900 to 6500.
    const std::uint64_t start = m > 0 && small(top[m - 1]) ? top[m - 1].offset : moov.offset;
    const std::uint64_t end = m + 1 < top.size() && small(top[m + 1]) ? top[m + 1].end() : moov.end();
    HRESULT hr = HoldForReading();
    if (FAILED(hr)) return hr;
    Bytes bytes;
    hr = ReadBytes(layer_, handle_, window_, start, static_cast<std::size_t>(end - start), &bytes);
    if (FAILED(hr)) return hr;
    // Parsed into a local tree, so that a failure leaves doc_, docStart_ and tree_ as a matching
    // set.
    Tree tree;
    hr = ParseTree(bytes.data(), bytes.size(), start, Level::Top, &tree);
    if (FAILED(hr)) return hr;
    // The bytes held before are inside these; they must read the same.
    if (tree.values.size() != tree_.values.size() ||
        std::memcmp(bytes.data() + (docStart_ - start), doc_.data(), doc_.size()) != 0)
        return WMED_E_CHANGED_ON_DISK;
    // The three change together because value offsets, docStart_ and doc_ are only meaningful as a
    // set. edits_ stays: it goes by value index, and the number of values was just found equal.
    doc_.swap(bytes);
    docStart_ = start;
    tree_ = std::move(tree);
    wide_ = true;
    return S_OK;
}

// Opens the file for reading again if a save closed it: it must still be the
// file that was read.
HRESULT Mp4Editor::HoldForReading() {
    // A rewrite closes the handle before it saves, so an editor whose rewrite failed is still open
    // but has no handle.
    if (handle_ != wmeditor::kNoHandle) return S_OK;
    // Bytes kept from the earlier handle must not stand in for what the file holds now.
    window_.Forget();
    const IoStatus opened = layer_.OpenRead(path_.c_str(), &handle_);
    if (opened != IoStatus::Ok) {
        handle_ = wmeditor::kNoHandle;
        return opened == IoStatus::NotFound ? WMED_E_CHANGED_ON_DISK : FailureFrom(WMED_E_CANNOT_READ, opened);
    }
    wmeditor::FileStat now;
    const IoStatus stated = layer_.Stat(handle_, &now);
    HRESULT hr = S_OK;
    if (stated != IoStatus::Ok) hr = FailureFrom(WMED_E_CANNOT_READ, stated);
    else if (!now.regular || !wmeditor::SameIdentity(now, layout_.stat) || now.size != layout_.stat.size)
        hr = WMED_E_CHANGED_ON_DISK;
    if (FAILED(hr)) {
        layer_.Close(handle_);
        handle_ = wmeditor::kNoHandle;
    }
    return hr;
}

HRESULT Mp4Editor::Close() {
    if (!open_) return WMED_E_NO_FILE;
    Forget();
    return S_OK;
}

HRESULT Mp4Editor::GetText(std::size_t index, Text* text) const {
    if (!open_) return WMED_E_NO_FILE;
    if (index >= tree_.values.size()) return E_INVALIDARG;
    const Value& value = tree_.values[index];
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    ValueBytes(index, &bytes, &size);
    try {
        return DecodeText(value.type, bytes, size, text) ? S_OK : WMED_E_BAD_VALUE;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT Mp4Editor::SetText(std::size_t index, const WCHAR* text, std::size_t units) {
    if (!open_) return WMED_E_NO_FILE;
    // A null text is accepted with zero units, which sets an empty value.
    if (index >= tree_.values.size() || (!text && units != 0)) return E_INVALIDARG;
    const Value& value = tree_.values[index];
    try {
        Bytes bytes;
        if (!EncodeText(value.type, text, units, &bytes)) return WMED_E_BAD_VALUE;
        Text now;
        // The decoded text is not used; the call only refuses to replace a value whose bytes in
        // the file are not valid text.
        if (!DecodeText(value.type, Original(value), value.bytes, &now)) return WMED_E_BAD_VALUE;
        // Compared with the file's bytes, not with the pending edit: changing "Rock" to "Jazz" and
        // back to "Rock" leaves the value unedited and nothing to save.
        const bool same = bytes.size() == value.bytes &&
                          std::memcmp(bytes.data(), Original(value), value.bytes) == 0;
        edited_[index] = !same;
        edits_[index] = same ? Bytes() : std::move(bytes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The cached plan was made from the old edits, so the next Plan must build it again.
    planned_ = false;
    return S_OK;
}

void Mp4Editor::Unset(std::size_t index) {
    if (!open_ || index >= edited_.size() || !edited_[index]) return;
    edited_[index] = false;
    edits_[index].clear();
    planned_ = false;
}

// The caller must pass a valid index, as none is checked here. The pointer leads into edits_ or
// doc_, so it lasts only until the value is changed or the held bytes are replaced, which Plan can
// do through Widen.
void Mp4Editor::ValueBytes(std::size_t index, const std::uint8_t** bytes, std::size_t* size) const {
    const bool edited = edited_[index];
    *bytes = edited ? edits_[index].data() : Original(tree_.values[index]);
    *size = edited ? edits_[index].size() : tree_.values[index].bytes;
}

HRESULT Mp4Editor::Plan(const SavePlan** plan) {
    if (!open_) return WMED_E_NO_FILE;
    HRESULT hr = S_OK;
    if (!planned_) {
        try {
            hr = MakePlan();
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
        // Only a success is cached; after a failure the next call plans again.
        planned_ = SUCCEEDED(hr);
    }
    // Set on failure too, when plan_ may be incomplete, so callers must look at the HRESULT first.
    if (plan) *plan = &plan_;
    return hr;
}

HRESULT Mp4Editor::MakePlan() {
    plan_ = SavePlan();
    // Null stands for an unchanged value. The others point into edits_, which must not change
    // until the last Render below; Widen leaves it alone.
    std::vector<const Bytes*> values(tree_.values.size(), nullptr);
    bool any = false;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (edited_[i]) {
            values[i] = &edits_[i];
            any = true;
        }
    if (!any) return S_OK;

    Bytes out;
    Fit fit = Render(RenderInput{doc_.data(), &tree_, &values}, &out);
    // The udta run alone is enough while its length stays the same. Otherwise the change also
    // touches atoms outside it, so everything is rendered again from the wider bytes.
    if (fit != Fit::SameLength && !wide_) {
        const HRESULT hr = Widen();
        if (FAILED(hr)) return hr;
        fit = Render(RenderInput{doc_.data(), &tree_, &values}, &out);
    }
    if (fit == Fit::TooLarge) return WMED_E_UNSUPPORTED;
    if (fit == Fit::SameLength) {
        // The plan keeps only the differing span: if doc_ starts at 1000 and bytes 40 to 59
        // differ, 20 bytes are written at 1040.
        const std::size_t first = FirstDifference(doc_.data(), out.data(), doc_.size());
        // The rendered bytes can equal the held ones; the plan then stays at SaveKind::Nothing.
        if (first == doc_.size()) return S_OK;
        const std::size_t end = EndOfDifference(doc_.data(), out.data(), doc_.size());
        plan_.kind = SaveKind::InPlace;
        plan_.offset = docStart_ + first;
        plan_.before.assign(doc_.begin() + first, doc_.begin() + end);
        plan_.written.assign(out.begin() + first, out.begin() + end);
        return S_OK;
    }

    // No free atom can take the change: moov alone, rendered again, with its
    // chunk offsets moved by its change of size.
    const Atom& moov = layout_.top[layout_.moov];
    // doc_ is wide by now, so it holds all of moov. Parsing moov without its neighbours makes
    // Render return the new moov only, and the value indexes still match because the neighbours
    // are free atoms.
    Tree alone;
    const std::uint8_t* moovBytes = doc_.data() + (moov.offset - docStart_);
    HRESULT hr = ParseTree(moovBytes, static_cast<std::size_t>(moov.size), moov.offset, Level::Top, &alone);
    if (FAILED(hr)) return hr;
    if (Render(RenderInput{moovBytes, &alone, &values}, &plan_.moov) == Fit::TooLarge)
        return WMED_E_UNSUPPORTED;
    // Signed, as moov may shrink: from 5000 to 5120 bytes gives +120, to 4900 gives -100.
    const std::int64_t change =
        static_cast<std::int64_t>(plan_.moov.size()) - static_cast<std::int64_t>(moov.size);
    // Takes the old moov's bounds, since the offsets in the new moov still describe the old file.
    hr = MoveChunkOffsets(&plan_.moov, moov.offset, moov.end(), change);
    if (FAILED(hr)) return hr;
    plan_.kind = SaveKind::Rewrite;
    plan_.offset = moov.offset;
    plan_.before.assign(moovBytes, moovBytes + moov.size);
    return S_OK;
}

HRESULT Mp4Editor::Flush() {
    const SavePlan* plan = nullptr;
    HRESULT hr = Plan(&plan);
    if (FAILED(hr) || plan_.kind == SaveKind::Nothing) return hr;
    const Atom moov = layout_.top[layout_.moov];
    try {
        // The save checks the bytes held, and moov's header where they are
        // only the udta run: the sizes of every atom around it.
        wmeditor::SavedFile file{path_.c_str(), layout_.stat, &doc_, docStart_};
        if (!wide_) file.alsoHeld.push_back({moov.offset, &layout_.moovHeader});
        if (plan_.kind == SaveKind::InPlace) {
            // The save is given one length for both buffers, so they must be equally long.
            if (plan_.before.size() != plan_.written.size()) return E_INVALIDARG;
            hr = wmeditor::SaveSpanInPlace(layer_, file, plan_.offset, plan_.before.data(),
                                           plan_.written.data(), plan_.written.size(), &readBack_);
        } else {
            // Windows replaces no file that is open, however it was shared.
            layer_.Close(handle_);
            // Cleared so that Forget does not close it a second time and HoldForReading knows to
            // open the file again.
            handle_ = wmeditor::kNoHandle;
            wmeditor::FileStat newStat;
            hr = wmeditor::SaveByReplacing(layer_, file, moov.offset, moov.size, plan_.moov.data(),
                                           plan_.moov.size(), &readBack_, &newStat);
        }
        // The edits and the plan are kept, so a failed Flush can be called again.
        if (FAILED(hr)) return hr;
        // A wide save can have shifted atoms within its span, which would leave the offsets in
        // layout_ stale; it takes the full reread below.
        if (plan_.kind == SaveKind::InPlace && !wide_) {
            // Only bytes of the udta run changed, at the same length: the
            // layout stands, and the run is what was written.
            std::memcpy(doc_.data() + (plan_.offset - docStart_), plan_.written.data(),
                        plan_.written.size());
            // Parsing again makes the written bytes the new originals and clears the edits. If it
            // fails, control falls through to the reread.
            const HRESULT parsed = LoadTagsFrom(std::move(doc_));
            if (SUCCEEDED(parsed)) {
                planned_ = false;
                return S_OK;
            }
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;
    // Atoms moved: read the file again, as Open does. The save stands even if
    // that fails; the editor then holds no values.
    const wmeditor::PathString path = path_;
    // An in-place save leaves the handle open, so it must be closed before Load stores a new one
    // in handle_.
    Forget();
    HRESULT reread;
    try {
        reread = Load(path.c_str());
    } catch (const std::bad_alloc&) {
        reread = E_OUTOFMEMORY;
    }
    // The editor counts as open with an empty value list, so Open refuses until Close is called.
    if (FAILED(reread)) {
        Forget();
        path_ = path;
        open_ = true;
    }
    return S_OK;
}

} // namespace mp4
