// The copies pass over one file, through the editor's IWMHeaderValues.
#include "copies_pass.h"

#include <algorithm>

#include "file_outcome.h"
#include "fold_to_half_width.h"

namespace {

// Folds the selected values of one file and records in a CopyReport what changed, what was left
// and why. RunCopiesPass opens the file, gets the IWMHeaderValues, lets a CopiesPass walk the
// values, and flushes once at the end if something changed. Both walks, by index or by name
// look-up, describe a value with ReadValueInfo and hand it to Consider, which reads, folds and
// sets it. They share the members that ReadValueInfo fills, so Consider must follow it for the
// same index. FindOtherCopiesToFold is a separate search that sets nothing.
constexpr DWORD kDialogLimitBytes = kValueBufferUnits * 2;

// Folds every unit of the value, past any NUL inside it.
bool FoldWhole(WCHAR* text, std::size_t units) {
    // Each round folds from `at`, then moves past the next NUL and starts again there. For A, B,
    // 0, C the folds start at 0 and at 3. The call stands before the || so that it runs even when
    // an earlier part has changed.
    bool changed = false;
    for (std::size_t at = 0; at < units; ++at) {
        changed = FoldToHalfWidth(text + at, units - at) || changed;
        while (at < units && text[at] != 0) ++at;
    }
    return changed;
}

class CopiesPass {
public:
    CopiesPass(IWMHeaderValues* values, PassMode mode, const CopySelection& selection,
               CopyReport* report)
        : values_(values), mode_(mode), selection_(selection), report_(report) {}

    void EveryCopy() {
        DWORD count = 0;
        if (FAILED(values_->GetValueCount(&count))) return;
        for (DWORD index = 0; index < count; ++index) {
            HRESULT hr = ReadValueInfo(index);
            // A bad value or one the editor refuses goes on to Consider, to be reported if its
            // name matches; other failures are passed over in silence.
            if (FAILED(hr) && hr != WMED_E_BAD_VALUE && !EditorLeftReason(hr)) continue;
            if (!selection_.Matches(name_.data(), nameUnits_)) continue;
            Consider(index, hr, false);
        }
    }

    // The dialog's rules for each name: its look-up, its buffer's limit.
    void FirstCopies() {
        for (const WString& name : selection_.names) {
            DWORD index = 0;
            // A name the file lacks is normal and leaves no trace in the report.
            if (FAILED(values_->FindValue(0, name.c_str(), &index))) continue;
            const HRESULT hr = ReadValueInfo(index);
            if (FAILED(hr) && hr != WMED_E_BAD_VALUE) continue;
            Consider(index, hr, true);
        }
    }

private:
    // Reads the value's place, name, type and length into the members.
    HRESULT ReadValueInfo(DWORD index) {
        // The buffer grows and never shrinks, so what lies beyond nameUnits_ may come from an
        // earlier, longer name. Use the name only together with that count.
        if (name_.size() < 64) name_.resize(64);
        DWORD units = static_cast<DWORD>(name_.size());
        HRESULT hr = values_->GetValue(index, &place_, name_.data(), &units, &type_, nullptr,
                                       &length_);
        // The first call has put the needed count into units; the second try uses it with one unit
        // to spare. The value pointer is null in both calls, as only the length is wanted yet.
        if (hr == WMED_E_BUFFER_TOO_SMALL) {
            name_.resize(units + 1);
            units = static_cast<DWORD>(name_.size());
            hr = values_->GetValue(index, &place_, name_.data(), &units, &type_, nullptr, &length_);
        }
        nameUnits_ = units;
        return hr;
    }

    void Leave(AttributeOutcome why) {
        report_->left.push_back({WString(name_.data(), nameUnits_), place_, why, length_, type_});
    }

    void Consider(DWORD index, HRESULT described, bool dialogRules) {
        // The value could not be described, so its length is given as 0 and the editor's answer
        // goes into leftBy, where CopiesLeftReasons looks first.
        if (EditorLeftReason(described)) {
            report_->left.push_back({WString(name_.data(), nameUnits_), place_,
                                     AttributeOutcome::Folded, 0, type_, described});
            return;
        }
        if (described == WMED_E_BAD_VALUE) return Leave(AttributeOutcome::ReadFailed);
        // An empty value has nothing to fold and is not reported as left.
        if (length_ == 0) return;
        // The limit is tested before the type, so an oversized value that is not text is reported
        // as TooLarge. With every copy there is no limit.
        if (dialogRules && length_ > kDialogLimitBytes) return Leave(AttributeOutcome::TooLarge);
        if (type_ != WMT_TYPE_STRING) return Leave(AttributeOutcome::NotText);

        // The length is in bytes and may be odd. 5 bytes make 2 whole units to fold, while the
        // buffer gets (5 + 1) / 2 + 1 = 4 units: room for the odd byte and a closing NUL.
        const std::size_t units = length_ / 2;
        std::vector<WCHAR> value((length_ + 1) / 2 + 1, 0);
        DWORD length = length_;
        if (FAILED(values_->GetValue(index, &place_, nullptr, &nameUnits_, &type_,
                                     reinterpret_cast<BYTE*>(value.data()), &length)))
            return Leave(AttributeOutcome::ReadFailed);
        std::vector<WCHAR> folded = value;
        const bool changed =
            dialogRules ? FoldToHalfWidth(folded.data(), units) : FoldWhole(folded.data(), units);
        if (!changed) return;
        // The "before" text keeps whole units only, but folded keeps the unit holding an odd byte,
        // because SetTextValue below is given all length_ bytes. With 5 bytes these are 2 and 3
        // units.
        value.resize(units);
        folded.resize((length_ + 1) / 2);
        CopyChange change{WString(name_.data(), nameUnits_), place_, std::move(value), {}, S_OK};
        // A preview sets the value too, in the editor's copy only (it never
        // flushes), so that it learns what a write would leave.
        if (!report_->protectedFile)
            change.writeResult = values_->SetTextValue(
                index, reinterpret_cast<const BYTE*>(folded.data()), length_);
        // A refusal the editor can explain counts as a value left, not as a change. Any other
        // failure stays in changes with its writeResult, which ClassifyCopies turns into "save
        // failed".
        if (EditorLeftReason(change.writeResult)) {
            report_->left.push_back(
                {change.name, place_, AttributeOutcome::Folded, length_, type_, change.writeResult});
            return;
        }
        // Drops the unit kept for an odd byte, so that before and after have the same number of
        // units.
        folded.resize(units);
        change.after = std::move(folded);
        report_->changes.push_back(std::move(change));
    }

    IWMHeaderValues* values_;
    PassMode mode_;
    // Held by reference, so the selection must outlive the pass.
    const CopySelection& selection_;
    CopyReport* report_;
    std::vector<WCHAR> name_;
    // This count and the three members below describe the value last read; the next ReadValueInfo
    // overwrites them.
    DWORD nameUnits_ = 0;
    WMED_VALUE_PLACE place_{};
    WMT_ATTR_DATATYPE type_ = WMT_TYPE_STRING;
    DWORD length_ = 0;
};

} // namespace

void FindOtherCopiesToFold(IWMHeaderValues* values, const CopySelection& firstCopies,
                           std::vector<OtherCopy>* found) {
    // Asked of every file the dialog's rules fold: the buffers are kept from
    // one file to the next.
    thread_local std::vector<DWORD> firsts;
    thread_local std::vector<WCHAR> name(64);
    thread_local std::vector<WCHAR> value;
    // The buffers live as long as the thread, so the indices of the file before must go first.
    firsts.clear();
    for (const WString& wanted : firstCopies.names) {
        DWORD index = 0;
        // These are the values FirstCopies deals with; the loop below skips them by index.
        if (SUCCEEDED(values->FindValue(0, wanted.c_str(), &index))) firsts.push_back(index);
    }
    DWORD count = 0;
    if (FAILED(values->GetValueCount(&count))) return;
    for (DWORD index = 0; index < count; ++index) {
        if (std::find(firsts.begin(), firsts.end(), index) != firsts.end()) continue;
        WMED_VALUE_PLACE place{};
        WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
        // Set anew in each round, since GetValue writes the name's count over the buffer size.
        DWORD units = static_cast<DWORD>(name.size());
        DWORD length = 0;
        HRESULT hr = values->GetValue(index, &place, name.data(), &units, &type, nullptr, &length);
        if (hr == WMED_E_BUFFER_TOO_SMALL) {
            name.resize(units + 1);
            units = static_cast<DWORD>(name.size());
            hr = values->GetValue(index, &place, name.data(), &units, &type, nullptr, &length);
        }
        // Under 2 bytes there is not one whole unit to fold. Values that cannot be read are
        // skipped without a word, as this list is about what would change.
        if (FAILED(hr) || type != WMT_TYPE_STRING || length < 2 ||
            !firstCopies.MatchesAnyCopy(name.data(), units))
            continue;
        value.assign((length + 1) / 2 + 1, 0);
        DWORD read = length;
        // A separate count, because units is still needed for the name when the copy is recorded.
        DWORD nameUnits = 0;
        if (FAILED(values->GetValue(index, &place, nullptr, &nameUnits, &type,
                                    reinterpret_cast<BYTE*>(value.data()), &read)))
            continue;
        // The fold is done on the scratch buffer just to learn whether it changes anything; the
        // result is not set in the editor.
        if (FoldWhole(value.data(), length / 2)) found->push_back({WString(name.data(), units), place});
    }
}

void RunCopiesPass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                   const CopySelection& selection, CopyReport* report, bool findOtherCopies,
                   SaveGate* gate) {
    *report = CopyReport();
    report->openResult = editor->Open(path);
    if (SUCCEEDED(report->openResult)) {
        IWMHeaderValues* values = nullptr;
        if (SUCCEEDED(editor->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values)))) {
            report->hadValues = true;
            BOOL isProtected = FALSE;
            // If the question itself fails, the file counts as not protected.
            report->protectedFile = SUCCEEDED(values->IsProtected(&isProtected)) && isProtected;
            // Runs before the pass sets any value, so it sees the values as they were opened.
            if (findOtherCopies && !selection.everyCopy)
                FindOtherCopiesToFold(values, selection, &report->otherCopies);
            CopiesPass pass(values, mode, selection, report);
            if (selection.everyCopy)
                pass.EveryCopy();
            else
                pass.FirstCopies();
            values->Release();
        }
        // A value whose SetTextValue failed is in changes too, so the save still goes ahead for
        // the others.
        if (!report->changes.empty() && mode == PassMode::Write && !report->protectedFile) {
            report->flushed = true;
            // flushed is already true here, so a refusal by the gate is reported like a failed
            // save.
            const HRESULT allowed = gate ? gate->BeforeSave(editor) : S_OK;
            report->flushResult = SUCCEEDED(allowed) ? editor->Flush() : allowed;
        }
    }
    // Reached on every path, also after a failed Open.
    editor->Close();
}
