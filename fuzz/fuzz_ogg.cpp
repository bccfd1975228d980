// The Ogg Vorbis and Opus tag editor on arbitrary bytes: pages and their CRCs,
// the comment packet across pages, the comment list and the save in place
// (see comment_session.h for the invariants). An input of odd length has the
// CRC of each of its whole pages made right first, so that changed bytes
// inside pages reach the packet's parser instead of stopping at the CRC.
#include <vector>

#include "comment_session.h"
#include "ogg_editor.h"
#include "ogg_page.h"

namespace {

void MakeCrcsRight(std::vector<std::uint8_t>* bytes) {
    std::size_t at = 0;
    std::size_t need = 0;
    while (ogg::PeekPage(bytes->data(), bytes->size(), at, &need) == ogg::PageStart::Page) {
        ogg::Page page;
        page.at = at;
        page.segments = (*bytes)[at + ogg::kSegmentCountAt];
        page.headerSize = ogg::kPageHeaderBytes + page.segments;
        page.bodySize = need - at - page.headerSize;
        ogg::StoreCrc(bytes->data(), page);
        at = need;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size % 2 == 0) {
        RunCommentSession(ogg::CreateOggEditor, data, size);
        return 0;
    }
    std::vector<std::uint8_t> bytes(data, data + size);
    MakeCrcsRight(&bytes);
    RunCommentSession(ogg::CreateOggEditor, bytes.data(), bytes.size());
    return 0;
}
