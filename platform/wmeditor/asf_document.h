// The header of the open file, as it is on disk and as the editor has changed it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "asf_header.h"

namespace wmeditor {

// Where an edit gets the file's true length when the document has only a
// lower bound of it.
class FileLengthSource {
public:
    virtual HRESULT TrueFileLength(std::uint64_t* length) = 0;

protected:
    ~FileLengthSource() = default;
};

struct HeaderDocument {
    std::vector<std::uint8_t> current; // the editor's copy, with every change since
    // The Header Object as it is on disk, kept from the first change on (a
    // clean file is never copied); until then `current` is what is on disk.
    std::vector<std::uint8_t> saved;
    bool savedKept = false;
    AsfHeader model;                   // describes `current`
    std::uint64_t fileLength = 0;      // of the file on disk; a lower bound until lengthKnown
    bool lengthKnown = false;
    FileLengthSource* lengthSource = nullptr;
    std::uint64_t savedFileSizeField = 0; // the File Properties' File Size on disk

    // Reused between edits so that they allocate little.
    std::vector<std::uint8_t> next; // the copy an edit builds before it becomes `current`
    std::vector<std::uint8_t> record;
    AsfHeader nextModel;

    // Every edit calls this before it changes `current`.
    void KeepSaved() {
        if (savedKept) return;
        saved = current;
        savedKept = true;
    }
    // Once `current` is what the file holds (after a save).
    void ForgetSaved() { savedKept = false; }

    bool Changed() const {
        return savedKept && (current.size() != saved.size() ||
                             std::memcmp(current.data(), saved.data(), saved.size()) != 0);
    }
    // Makes fileLength the true length; every edit that parses against the
    // file's length or sets the File Size asks for it first.
    HRESULT KnowFileLength() {
        if (lengthKnown) return S_OK;
        if (!lengthSource) return E_FAIL;
        std::uint64_t length = 0;
        const HRESULT hr = lengthSource->TrueFileLength(&length);
        if (FAILED(hr)) return hr;
        fileLength = length;
        lengthKnown = true;
        return S_OK;
    }
    // The file's length once `current` replaces `saved`; fileLength is known
    // and `saved` kept.
    std::uint64_t NewFileLength() const { return fileLength - saved.size() + current.size(); }

    void Clear() {
        saved.clear();
        savedKept = false;
        current.clear();
        model.Clear();
        fileLength = savedFileSizeField = 0;
        lengthKnown = false;
    }
};

} // namespace wmeditor
