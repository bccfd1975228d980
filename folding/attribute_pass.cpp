// The attribute pass over one file, and the batch's pass that reports nothing.
#include "attribute_pass.h"

#include "fold_to_half_width.h"
#include "header_values.h"

const LPCWSTR kFoldedAttributeNames[kFoldedAttributeCount] = {
    TEXT("Title"), TEXT("WM/AlbumTitle"), TEXT("WM/AlbumArtist")};

namespace {

// A size query that fails although the attribute is there: a value too large
// for a WORD length, or one the editor cannot hand out.
AttributeOutcome SizeQueryOutcome(HRESULT sized) {
    if (SUCCEEDED(sized) || sized == WMED_E_NOT_FOUND || sized == WMED_E_NO_FILE)
        return AttributeOutcome::Absent;
    return sized == WMED_E_VALUE_TOO_LARGE ? AttributeOutcome::TooLarge
                                           : AttributeOutcome::ReadFailed;
}

} // namespace

void RunAttributePass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                      PassObserver& observer) {
    // Open's result is not examined, and the pass goes on whatever it was. An
    // editor with no file open fails every size query, so nothing is read or
    // written and Flush is never called; Close then leaves the editor ready
    // for the batch's next file. Returning early here would skip that Close.
    const HRESULT opened = editor->Open(path);
    observer.Opened(opened);

    IWMHeaderInfo3* info = nullptr;
    editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info));

    WORD stream = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
    bool changed = false;
    bool refused = false; // a write refused because the file is protected
    WCHAR value[kValueBufferUnits]; // shared by the three attributes, never cleared
    WORD length = 0;

    if (info) {
        observer.GotHeaderInfo();
        for (int i = 0; i < kFoldedAttributeCount; ++i) {
            const LPCWSTR name = kFoldedAttributeNames[i];
            length = 0;
            const HRESULT sized = info->GetAttributeByName(&stream, name, &type, nullptr, &length);
            if (FAILED(sized) || length == 0) {
                observer.Skipped(i, SizeQueryOutcome(sized), length, type);
                continue;
            }
            if (length > sizeof value) {
                observer.Skipped(i, AttributeOutcome::TooLarge, length, type);
                continue;
            }
            if (FAILED(info->GetAttributeByName(&stream, name, &type,
                                                reinterpret_cast<BYTE*>(value), &length))) {
                observer.Skipped(i, AttributeOutcome::ReadFailed, length, type);
                continue;
            }
            // Only text is folded: the same bytes in a number or a byte array
            // mean something else.
            if (type != WMT_TYPE_STRING) {
                observer.Skipped(i, AttributeOutcome::NotText, length, type);
                continue;
            }
            observer.Read(i, value, length);
            if (!FoldToHalfWidth(value, length / 2)) {
                observer.Clean(i);
                continue;
            }
            observer.Folded(i, value, length);
            // A preview sets the value too, in the editor's copy only (it never
            // flushes), so that it learns what a write would be refused.
            const HRESULT written = info->SetAttribute(
                stream, name, type, reinterpret_cast<const BYTE*>(value), length);
            observer.Written(i, written);
            refused = refused || written == WMED_E_PROTECTED;
            changed = true;
        }
        info->Release();
    }

    if (changed && refused) observer.Protected();
    if (changed && mode == PassMode::Write) {
        const HRESULT allowed = observer.Saving();
        observer.Flushed(SUCCEEDED(allowed) ? editor->Flush() : allowed);
    }
    editor->Close();
}

void ConvertFileTags(IWMMetadataEditor* editor, LPCWSTR path) {
    PassObserver nobody;
    RunAttributePass(editor, path, PassMode::Write, nobody);
}
