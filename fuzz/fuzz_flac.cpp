// The FLAC tag editor on arbitrary bytes: the metadata block parser, the
// comment list, the padding layout and both save paths (see comment_session.h
// for the invariants).
#include "comment_session.h"
#include "flac_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunCommentSession(flac::CreateFlacEditor, data, size);
    return 0;
}
