// An editor's faces in the tests of what its next save will write: the
// editor, its IWMHeaderValues and its IWMPendingSave, released together; and
// the file that a described rewrite makes of the old bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "header_values.h"
#include "metadata_editor.h"
#include "pending_save.h"

struct PendingFaces {
    IWMMetadataEditor* editor = nullptr;
    IWMHeaderValues* values = nullptr;
    IWMPendingSave* pending = nullptr;

    // Takes over the reference of `created`; ready() says whether it gave both faces.
    explicit PendingFaces(IWMMetadataEditor* created);
    ~PendingFaces();
    PendingFaces(const PendingFaces&) = delete;
    PendingFaces& operator=(const PendingFaces&) = delete;

    bool ready() const { return editor && values && pending; }
    // Sets the text value at `index` (with its NUL).
    HRESULT SetText(DWORD index, const std::u16string& text);
};

// The old file's bytes with the run in place of the bytes it replaces.
std::vector<std::uint8_t> AppliedRun(const std::vector<std::uint8_t>& old,
                                     const WMED_PENDING_REWRITE& run);
