// Splices of header bytes with their sizes fixed up, padding resized, new parts appended.
#include "asf_render.h"

#include "asf_bytes.h"

namespace wmeditor {

namespace {

// A negative delta becomes a large unsigned number, and the sum wraps to the right result: 100
// with a delta of -4 gives 96.
void AddToU64(std::uint8_t* at, std::int64_t delta) {
    StoreU64(at, LoadU64(at) + static_cast<std::uint64_t>(delta));
}
void AddToU32(std::uint8_t* at, std::int64_t delta) {
    StoreU32(at, static_cast<std::uint32_t>(LoadU32(at) + static_cast<std::uint64_t>(delta)));
}

// `header` is already spliced while `model` still describes the old bytes. That works because the
// owner and its parents start before the change, so their offsets hold. For 10 bytes added to a
// Metadata Library, its size, both sizes of the Header Extension around it and the Header Object's
// size each grow by 10. With owner -1 the loop is skipped and only the last one changes.
void AdjustSizes(std::uint8_t* header, const AsfHeader& model, std::int32_t owner,
                 std::int64_t delta) {
    if (delta == 0) return;
    while (owner >= 0) {
        const AsfObject& object = model.objects[static_cast<std::size_t>(owner)];
        AddToU64(header + object.offset + kObjectSizeAt, delta);
        if (object.kind == ObjectKind::HeaderExtension)
            AddToU32(header + object.offset + kHeaderExtensionDataSizeAt, delta);
        owner = object.parent;
    }
    AddToU64(header + kHeaderObjectSizeAt, delta);
}

} // namespace

// `out` must be a different vector from `in`, and `inserted` must not point into it, since it is
// cleared first. The range at + removed must end within `in`; nothing here checks that.
void Splice(const std::vector<std::uint8_t>& in, const AsfHeader& model, std::int32_t owner,
            std::size_t at, std::size_t removed, const std::uint8_t* inserted,
            std::size_t insertedLength, std::vector<std::uint8_t>* out) {
    out->clear();
    out->reserve(in.size() - removed + insertedLength);
    out->insert(out->end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
    if (inserted)
        out->insert(out->end(), inserted, inserted + insertedLength);
    else
        out->insert(out->end(), insertedLength, 0);
    out->insert(out->end(), in.begin() + static_cast<std::ptrdiff_t>(at + removed), in.end());
    AdjustSizes(out->data(), model, owner,
                static_cast<std::int64_t>(insertedLength) - static_cast<std::int64_t>(removed));
}

// A padding of 100 bytes can give up 76 and keep its 24-byte header, but not 77. When growth is
// negative, the first padding found takes the bytes.
bool AbsorbInPadding(const std::vector<std::uint8_t>& in, const AsfHeader& model,
                     std::int64_t growth, std::vector<std::uint8_t>* out) {
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        const AsfObject& padding = model.objects[i];
        if (padding.kind != ObjectKind::Padding) continue;
        const auto size = static_cast<std::int64_t>(padding.size);
        if (size - growth < static_cast<std::int64_t>(kObjectHeaderBytes)) continue;
        const std::size_t end = padding.offset + padding.size;
        const auto owner = static_cast<std::int32_t>(i);
        // Both cases work at the padding's tail, so its GUID and size field stay where they are,
        // and the splice corrects the size with the padding as owner.
        if (growth > 0) {
            const auto cut = static_cast<std::size_t>(growth);
            Splice(in, model, owner, end - cut, cut, nullptr, 0, out);
        } else {
            Splice(in, model, owner, end, 0, nullptr, static_cast<std::size_t>(-growth), out);
        }
        return true;
    }
    return false;
}

void AppendU16(std::vector<std::uint8_t>* out, std::uint16_t value) {
    std::uint8_t b[2];
    StoreU16(b, value);
    out->insert(out->end(), b, b + 2);
}
void AppendU64(std::vector<std::uint8_t>* out, std::uint64_t value) {
    std::uint8_t b[8];
    StoreU64(b, value);
    out->insert(out->end(), b, b + 8);
}
// With a length of 0 `bytes` is not read, so it may be null.
void AppendBytes(std::vector<std::uint8_t>* out, const std::uint8_t* bytes, std::size_t length) {
    if (length) out->insert(out->end(), bytes, bytes + length);
}
// Writes (units + 1) * 2 bytes, the same count that NameLengthField stores; the two must stay in
// step.
void AppendName(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) AppendU16(out, static_cast<std::uint16_t>(name[i]));
    AppendU16(out, 0);
}
void AppendObjectHeader(std::vector<std::uint8_t>* out, const asf_guids::Guid& guid) {
    AppendBytes(out, guid.bytes, kGuidBytes);
    AppendU64(out, 0);
}
// Counts everything up to the end of `out`, so call it only after the object's last byte is
// appended and before anything that follows the object.
void PatchObjectSize(std::vector<std::uint8_t>* out, std::size_t offset) {
    StoreU64(out->data() + offset + kObjectSizeAt, out->size() - offset);
}

} // namespace wmeditor
