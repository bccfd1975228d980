// Checks of a saved file's structure, made without the editor: the header's
// children tile it, the Header Extension's children tile its data, and the
// Data Object follows the header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asf_builder.h"

namespace editortest {

struct ObjectInfo {
    asf::Bytes guid;
    std::size_t offset;
    std::uint64_t size;
    bool inExtension;
};

struct Layout {
    std::uint64_t headerSize = 0;
    std::uint32_t declaredChildren = 0;
    std::vector<ObjectInfo> objects; // top level, each Header Extension's children after it
    std::uint64_t fileSizeField = 0;
    std::string problem; // empty when the structure is sound

    // The sizes of the Padding Objects, in file order.
    std::vector<std::uint64_t> PaddingSizes() const;
    std::size_t Count(const asf::AsfGuid& guid) const;
};

Layout Inspect(const asf::Bytes& file);

} // namespace editortest
