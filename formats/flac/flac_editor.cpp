// FLAC's metadata as the container of a comment list.
#include "flac_editor.h"

#include "flac_layout.h"
#include "flac_metadata.h"

namespace flac {

namespace {

// Gives the comment editor a FLAC file's comment as plain bytes and lays the metadata out again
// around a changed one. Read parses the head into metadata_ and copies the comment's body out;
// Rebuild uses those same offsets, so it needs an earlier successful Read and the head that Read
// saw.
class FlacContainer final : public vorbis::CommentContainer {
public:
    const char* FormatName() const override { return "FLAC"; }

    HRESULT Read(formats::FileHead& head, std::size_t* headSize,
                 std::vector<std::uint8_t>* comments, bool* found) override {
        const HRESULT hr = ReadMetadata(head, &metadata_);
        if (FAILED(hr)) return hr;
        *headSize = metadata_.end;
        *found = metadata_.hasComment;
        comments->clear();
        if (metadata_.hasComment) {
            const Block& block = metadata_.blocks[metadata_.comment];
            const std::uint8_t* body = head.data() + block.at + kBlockHeaderBytes;
            comments->assign(body, body + block.body);
        }
        return S_OK;
    }

    HRESULT Rebuild(const std::vector<std::uint8_t>& head, const std::vector<std::uint8_t>& comments,
                    std::vector<std::uint8_t>* newHead) const override {
        // Read must have set *found: RebuildMetadata takes the block at metadata_.comment without
        // looking at hasComment.
        return RebuildMetadata(head, metadata_, comments, newHead);
    }

private:
    Metadata metadata_;
};

} // namespace

std::unique_ptr<vorbis::CommentEditor> CreateFlacEditor(wmeditor::FileLayer& layer) {
    return std::make_unique<vorbis::CommentEditor>(std::make_unique<FlacContainer>(), layer);
}

} // namespace flac
