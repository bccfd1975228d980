// The Ogg Vorbis and Opus tag editor on arbitrary bytes: pages and their CRCs,
// the comment packet across pages, the comment list and the save in place
// (see comment_session.h for the invariants).
#include "comment_session.h"
#include "ogg_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunCommentSession(ogg::CreateOggEditor, data, size);
    return 0;
}
