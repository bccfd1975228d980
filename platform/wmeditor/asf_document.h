// The header of the open file, as it is on disk and as the editor has changed it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "asf_header.h"
#include "file_layer.h"
#include "metadata_editor.h"
#include "opened_file.h"

namespace wmeditor {

struct HeaderDocument {
    std::vector<std::uint8_t> current; // the editor's copy, with every change since
    // The Header Object as it is on disk, kept from the first change on (a
    // clean file is never copied); until then `current` is what is on disk.
    std::vector<std::uint8_t> saved;
    bool savedKept = false;
    AsfHeader model;                   // describes `current`
    std::uint64_t savedFileSizeField = 0; // the File Properties' File Size on disk

    // The file on disk, whose size (or a lower bound of it) the edits that
    // change the layout need; the editor's own, set once.
    FileLayer* layer = nullptr;
    OpenedFile* file = nullptr;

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
    // The file's length as known: a lower bound until KnowFileLength.
    std::uint64_t FileLength() const { return file->stat.size; }
    // Makes FileLength the true length, identifying the file if only a lower
    // bound is known; every edit that parses against the file's length or sets
    // the File Size asks for it first.
    HRESULT KnowFileLength() {
        return file->sizeExact ? S_OK : IdentifyFile(*layer, file, WMED_E_CANNOT_READ);
    }
    // The file's length once `current` replaces `saved`; the length is known
    // and `saved` kept.
    std::uint64_t NewFileLength() const { return FileLength() - saved.size() + current.size(); }

    void Clear() {
        saved.clear();
        savedKept = false;
        current.clear();
        model.Clear();
        savedFileSizeField = 0;
    }
};

} // namespace wmeditor
