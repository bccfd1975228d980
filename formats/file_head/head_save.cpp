// A changed head into the file, through the ASF editor's two save paths.
#include "head_save.h"

#include "save_by_rewrite.h"
#include "save_in_place.h"

namespace formats {

// Finds where two heads differ, and puts a changed head back into its file by one of two saves,
// chosen by comparing the sizes alone. A failed save is handed back to the caller as it came.
HeadSpan ChangedSpan(const std::vector<std::uint8_t>& before,
                     const std::vector<std::uint8_t>& after) {
    HeadSpan span;
    const std::size_t size = before.size() < after.size() ? before.size() : after.size();
    std::size_t first = 0;
    while (first < size && before[first] == after[first]) ++first;
    if (first == size) return span;
    // The scan back needs no lower bound, since the bytes at first differ and stop it there. 01 02
    // 03 04 against 01 09 03 05 gives first 1 and end 4: offset 1, size 3.
    std::size_t end = size;
    while (before[end - 1] == after[end - 1]) --end;
    span.offset = first;
    span.size = end - first;
    return span;
}

HRESULT SaveHead(wmeditor::FileLayer& layer, const WCHAR* path, wmeditor::FileStat* stat,
                 const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                 std::vector<std::uint8_t>* readBack) {
    const wmeditor::SavedFile file{path, *stat, &before};
    if (after.size() == before.size()) return wmeditor::SaveInPlace(layer, file, after, readBack);
    wmeditor::FileStat now;
    const HRESULT hr = wmeditor::SaveByRewrite(layer, file, after, readBack, &now);
    if (SUCCEEDED(hr)) *stat = now;
    return hr;
}

} // namespace formats
