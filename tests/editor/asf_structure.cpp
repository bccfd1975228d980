// Checks of a saved file's structure, made without the editor.
#include "asf_structure.h"

namespace editortest {

using asf_guids::kDataObject;
using asf_guids::kFilePropertiesObject;
using asf_guids::kHeaderExtensionObject;
using asf_guids::kHeaderObject;
using asf_guids::kPaddingObject;

using namespace asf;

// Covers both levels, since objects holds the children of Header Extensions next to the top-level
// ones.
std::vector<std::uint64_t> Layout::PaddingSizes() const {
    std::vector<std::uint64_t> sizes;
    const Bytes padding = Guid(kPaddingObject);
    for (const ObjectInfo& o : objects)
        if (o.guid == padding) sizes.push_back(o.size);
    return sizes;
}

// Counts matches at the top level and inside Header Extensions alike; each comparison adds 0 or 1.
std::size_t Layout::Count(const asf::AsfGuid& guid) const {
    const Bytes g = Guid(guid);
    std::size_t n = 0;
    for (const ObjectInfo& o : objects) n += o.guid == g;
    return n;
}

namespace {

// Steps from object to object by their stored sizes and succeeds only if the last one ends exactly
// at end; an empty range succeeds with no children. Objects met before a failure stay in out. The
// recursion goes one level deep, because the nested call passes inExtension as true.
bool Walk(const Bytes& file, std::size_t begin, std::size_t end, bool inExtension, Layout* out,
          std::uint32_t* children) {
    std::size_t at = begin;
    while (at < end) {
        if (end - at < 24) return false;
        const std::uint64_t size = Get64(file, at + 16);
        // Compared with the bytes left, not as at + size, so a huge stored size cannot wrap round
        // and pass.
        if (size < 24 || size > end - at) return false;
        const Bytes guid(file.begin() + at, file.begin() + at + 16);
        out->objects.push_back({guid, at, size, inExtension});
        ++*children;
        if (!inExtension && guid == Guid(kHeaderExtensionObject)) {
            // The extension's fixed part is 46 bytes: 24 of object header, a 16-byte GUID, 2 more
            // bytes and the 4-byte data size at 42. An extension of 86 bytes must therefore store
            // 40.
            if (size < 46 || Get32(file, at + 42) != size - 46) return false;
            // The nested count is dropped: the header's child count covers its top level only.
            std::uint32_t inner = 0;
            if (!Walk(file, at + 46, at + size, true, out, &inner)) return false;
        }
        if (!inExtension && guid == Guid(kFilePropertiesObject)) out->fileSizeField = Get64(file, at + 40);
        at += size;
    }
    return true;
}

} // namespace

// The checks stop at the first failure, so problem names one fault and the fields read before it
// stay filled.
Layout Inspect(const Bytes& file) {
    Layout out;
    if (file.size() < 30 || Bytes(file.begin(), file.begin() + 16) != Guid(kHeaderObject)) {
        out.problem = "no header";
        return out;
    }
    out.headerSize = Get64(file, 16);
    out.declaredChildren = Get32(file, 24);
    if (out.headerSize + 16 > file.size()) {
        out.problem = "header past the file";
        return out;
    }
    std::uint32_t children = 0;
    // Children start at 30, after the 24-byte object header, the 4-byte child count and 2 reserved
    // bytes.
    if (!Walk(file, 30, out.headerSize, false, &out, &children))
        out.problem = "children do not tile";
    else if (children != out.declaredChildren)
        out.problem = "child count";
    else if (Bytes(file.begin() + out.headerSize, file.begin() + out.headerSize + 16) !=
             Guid(kDataObject))
        out.problem = "no Data Object after the header";
    return out;
}

} // namespace editortest
