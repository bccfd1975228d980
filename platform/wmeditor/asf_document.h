// The header of the open file, as it is on disk and as the editor has changed it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "asf_header.h"

namespace wmeditor {

struct HeaderDocument {
    std::vector<std::uint8_t> saved;   // the Header Object as it is on disk
    std::vector<std::uint8_t> current; // the editor's copy, with every change since
    AsfHeader model;                   // describes `current`
    std::uint64_t fileLength = 0;      // of the file on disk
    std::uint64_t savedFileSizeField = 0; // the File Properties' File Size on disk

    // Reused between edits so that they allocate little.
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> record;
    AsfHeader scratchModel;

    bool Changed() const {
        return current.size() != saved.size() ||
               std::memcmp(current.data(), saved.data(), saved.size()) != 0;
    }
    // The file's length once `current` replaces `saved`.
    std::uint64_t NewFileLength() const { return fileLength - saved.size() + current.size(); }

    void Clear() {
        saved.clear();
        current.clear();
        model.Clear();
        fileLength = savedFileSizeField = 0;
    }
};

} // namespace wmeditor
