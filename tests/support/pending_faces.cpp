// The editor's faces for the tests of its pending save.
#include "pending_faces.h"

// A null `created` leaves all three pointers null, so ready() is false and the destructor does
// nothing.
PendingFaces::PendingFaces(IWMMetadataEditor* created) : editor(created) {
    if (!editor) return;
    if (FAILED(editor->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values))))
        values = nullptr;
    if (FAILED(editor->QueryInterface(IID_IWMPendingSave, reinterpret_cast<void**>(&pending))))
        pending = nullptr;
}

PendingFaces::~PendingFaces() {
    if (pending) pending->Release();
    if (values) values->Release();
    if (editor) editor->Release();
}

// Needs ready() first, as `values` is not checked. The length is in bytes with the NUL: two
// characters give 6.
HRESULT PendingFaces::SetText(DWORD index, const std::u16string& text) {
    return values->SetTextValue(index, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * 2));
}

// With offset 10, beforeLength 4 and writtenLength 6, bytes 0 to 9 stay, six go in, and the old
// bytes resume at 14: 100 bytes become 102.
std::vector<std::uint8_t> AppliedRun(const std::vector<std::uint8_t>& old,
                                     const WMED_PENDING_REWRITE& run) {
    std::vector<std::uint8_t> out(old.begin(), old.begin() + static_cast<long>(run.offset));
    out.insert(out.end(), run.written, run.written + run.writtenLength);
    out.insert(out.end(), old.begin() + static_cast<long>(run.offset + run.beforeLength), old.end());
    return out;
}
