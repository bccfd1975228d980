// The comment packet of an Ogg stream as the container of a comment list. The
// packet keeps its length: the bytes a fold frees become zeros at its end,
// where each codec allows them. Vorbis ends the list with a framing bit and
// its decoders read nothing after it; Opus allows padding after the list, as
// long as the first byte after it does not have its lowest bit set (binary
// data an editor should keep).
#include "ogg_editor.h"

#include "comment_list.h"
#include "metadata_editor.h"
#include "ogg_comment_packet.h"

namespace ogg {

namespace {

class OggContainer final : public vorbis::CommentContainer {
public:
    const char* FormatName() const override {
        return packet_.codec == Codec::Vorbis ? "Ogg Vorbis" : "Opus";
    }

    HRESULT Read(formats::FileHead& head, std::size_t* headSize,
                 std::vector<std::uint8_t>* comments, bool* found) override {
        std::vector<std::uint8_t> bytes;
        HRESULT hr = ReadCommentPacket(head, &packet_, &bytes);
        if (FAILED(hr)) return hr;
        const std::size_t marker = MarkerBytes(packet_.codec);
        comments->assign(bytes.begin() + static_cast<long>(marker), bytes.end());
        vorbis::CommentList list;
        hr = vorbis::ParseCommentList(comments->data(), comments->size(), &list);
        if (FAILED(hr)) return hr;
        const std::size_t after = comments->size() - list.end;
        const bool flagged = after != 0 && ((*comments)[list.end] & 1) != 0;
        // A Vorbis comment header without its framing bit is refused by its decoder.
        if (packet_.codec == Codec::Vorbis && !flagged) return WMED_E_DAMAGED;
        keepAfter_ = packet_.codec == Codec::Opus && flagged;
        *headSize = packet_.headEnd;
        *found = true;
        return S_OK;
    }

    HRESULT Rebuild(const std::vector<std::uint8_t>& head, const std::vector<std::uint8_t>& comments,
                    std::vector<std::uint8_t>* newHead) const override {
        const std::size_t marker = MarkerBytes(packet_.codec);
        const std::size_t room = packet_.size - marker;
        if (comments.size() > room) return WMED_E_VALUE_TOO_LARGE;
        if (comments.size() < room && keepAfter_) return WMED_E_UNSUPPORTED;
        std::vector<std::uint8_t> bytes(packet_.size, 0);
        std::copy(Marker(packet_.codec), Marker(packet_.codec) + marker, bytes.begin());
        std::copy(comments.begin(), comments.end(), bytes.begin() + static_cast<long>(marker));
        *newHead = head;
        WriteCommentPacket(packet_, bytes, newHead);
        return S_OK;
    }

private:
    CommentPacket packet_;
    bool keepAfter_ = false; // Opus: data after the list that must stay where it is
};

} // namespace

std::unique_ptr<vorbis::CommentEditor> CreateOggEditor(wmeditor::FileLayer& layer) {
    return std::make_unique<vorbis::CommentEditor>(std::make_unique<OggContainer>(), layer);
}

} // namespace ogg
