// Encoding and decoding of journal files (see journal_format.h for the layout).
#include "journal_format.h"

#include <array>
#include <cstring>

namespace {

// Turns a run's header and entries into the bytes of a journal and back, working only in memory. A
// journal is a header followed by framed blocks, each with a length and a CRC of its payload; the
// Put functions build the payloads and Reader takes them apart in the same order, so a field
// changed on one side must change on the other. DecodeJournal checks the header first, then goes
// block by block through ReadBlock and ReadEntry. It tells a tail cut short, which still leaves
// the earlier entries usable, from damage, which makes it return false.
constexpr char kMagic[8] = {'T', 'W', 'N', 'K', 'J', 'R', 'N', 'L'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kBlockMagic = 0x4B4C4254; // "TBLK"
constexpr std::uint32_t kEndMark = 0xFFFFFFFF;    // an end block's entry count
#ifdef _WIN32
constexpr std::uint32_t kSystem = 2; // paths in UTF-16LE, identities of NTFS
#else
constexpr std::uint32_t kSystem = 1; // paths in bytes, device and inode
#endif
constexpr std::size_t kBlockFrame = 12; // magic, payload length, CRC
// An entry's flags. A run replaced came after the journals of the first
// programs, which knew only kRewritten: those still read, as rewrites that
// cannot be undone.
constexpr std::uint32_t kRewritten = 1;
constexpr std::uint32_t kReplacedRun = 2; // with kRewritten; the run follows the spans

// Low byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
// Reader::Fixed puts the bytes together the same way.
void PutU32(std::string* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}
void PutU64(std::string* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}
void PutBytes(std::string* out, const void* data, std::size_t size) {
    PutU32(out, static_cast<std::uint32_t>(size));
    out->append(static_cast<const char*>(data), size);
}
void PutText(std::string* out, const std::string& text) { PutBytes(out, text.data(), text.size()); }
// The stored length counts bytes, not units: with two-byte units, a path of 3 units has length 6.
// Each unit is made unsigned first, so that shifting it brings in no sign bits.
void PutPath(std::string* out, const NativeString& path) {
    std::string bytes;
    for (const NativeChar unit : path) {
        const auto value = static_cast<std::make_unsigned_t<NativeChar>>(unit);
        for (std::size_t i = 0; i < sizeof(NativeChar); ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
    PutText(out, bytes);
}

// A bounds-checked reader over the journal's bytes.
class Reader {
public:
    // The reader owns nothing: the parts that Take hands out point into these bytes, which must
    // outlive them.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool U32(std::uint32_t* value) { return Fixed(value, 4); }
    bool U64(std::uint64_t* value) { return Fixed(value, 8); }
    bool Take(std::size_t size, std::string_view* part) {
        // Compares with what is left instead of adding to at_, so a huge size read from the
        // journal cannot wrap round. A refused Take leaves both the position and *part as they
        // were.
        if (bytes_.size() - at_ < size) return false;
        *part = bytes_.substr(at_, size);
        at_ += size;
        return true;
    }
    bool Text(std::string* text) {
        std::uint32_t size = 0;
        std::string_view part;
        if (!U32(&size) || !Take(size, &part)) return false;
        text->assign(part);
        return true;
    }
    bool Path(NativeString* path) {
        std::string bytes;
        // A byte count that is no whole number of units is refused; the loop below relies on this
        // when it reads bytes[at + i].
        if (!Text(&bytes) || bytes.size() % sizeof(NativeChar) != 0) return false;
        path->clear();
        for (std::size_t at = 0; at < bytes.size(); at += sizeof(NativeChar)) {
            std::make_unsigned_t<NativeChar> unit = 0;
            for (std::size_t i = 0; i < sizeof(NativeChar); ++i)
                unit |= static_cast<std::make_unsigned_t<NativeChar>>(
                            static_cast<unsigned char>(bytes[at + i]))
                        << (8 * i);
            path->push_back(static_cast<NativeChar>(unit));
        }
        return true;
    }
    std::size_t Left() const { return bytes_.size() - at_; }
    std::size_t At() const { return at_; }

private:
    template <typename T>
    bool Fixed(T* value, std::size_t size) {
        if (bytes_.size() - at_ < size) return false;
        T result = 0;
        for (std::size_t i = 0; i < size; ++i)
            result |= static_cast<T>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += size;
        *value = result;
        return true;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A length and that many bytes, of a replaced run.
bool ReadRun(Reader& in, std::string_view* bytes) {
    // Unlike a span's, this length may be 0, since a rewrite may only insert or only remove bytes.
    // The cap is tested before anything is copied.
    std::uint32_t length = 0;
    return in.U32(&length) && length <= kMostJournalledBytes && in.Take(length, bytes);
}

// Reads the fields in the order EncodeBlock writes them. On false the entry may be partly filled.
// The flags may be 0, 1 or 3; a replaced run without kRewritten (2) is refused.
bool ReadEntry(Reader& in, JournalEntry* entry) {
    std::uint32_t flags = 0, count = 0;
    if (!in.Path(&entry->path) || !in.U64(&entry->identity.device) ||
        !in.U64(&entry->identity.file) || !in.U64(&entry->size) || !in.U32(&flags) ||
        (flags != 0 && flags != kRewritten && flags != (kRewritten | kReplacedRun)) ||
        !in.U32(&count))
        return false;
    entry->rewritten = (flags & kRewritten) != 0;
    // Each label takes at least 12 bytes, each span 12: a count past the bytes is damage.
    if (count > in.Left() / 12) return false;
    // The count was checked against the bytes left, so this allocation stays in proportion to the
    // journal: with 1200 bytes left, at most 100 labels.
    entry->changes.resize(count);
    for (ChangeLabel& label : entry->changes)
        if (!in.Text(&label.name) || !in.Text(&label.before) || !in.Text(&label.after))
            return false;
    if (!in.U32(&count) || count > in.Left() / 12) return false;
    entry->spans.resize(count);
    std::uint64_t end = 0;
    for (ChangedSpan& span : entry->spans) {
        // One length serves both sides, as a save in place writes as many bytes as it replaces.
        std::uint32_t length = 0;
        std::string_view before, written;
        if (!in.U64(&span.offset) || !in.U32(&length) || length == 0 ||
            length > kMostJournalledBytes || !in.Take(length, &before) ||
            !in.Take(length, &written))
            return false;
        // In increasing offset, inside the file, none touching another.
        if (span.offset < end || span.offset > entry->size || length > entry->size - span.offset)
            return false;
        // One past the span's end, so that the next span must leave a gap: after a span at 10 of
        // length 4 (bytes 10 to 13) this is 15, and a span at 14 would touch and is refused. It
        // starts at 0, so the first span may begin the file.
        end = span.offset + length + 1;
        span.before.assign(before.begin(), before.end());
        span.written.assign(written.begin(), written.end());
    }
    if (flags & kReplacedRun) {
        ReplacedRun& run = entry->replaced.emplace();
        std::string_view before, written;
        // The offset may equal the old size if `before` is empty: the run then appends. Testing
        // the offset first keeps the subtraction from wrapping.
        if (!in.U64(&run.offset) || !ReadRun(in, &before) || !ReadRun(in, &written) ||
            run.offset > entry->size || before.size() > entry->size - run.offset)
            return false;
        run.before.assign(before.begin(), before.end());
        run.written.assign(written.begin(), written.end());
    }
    // A save in place changed at least one span; a rewrite keeps none.
    return entry->rewritten ? entry->spans.empty() : !entry->spans.empty();
}

// Reads one block's frame at the reader; *payload is its checked payload.
enum class BlockRead { Ok, Bad, Short };
BlockRead ReadBlock(Reader& in, std::string_view* payload) {
    std::uint32_t magic = 0, length = 0, crc = 0;
    if (in.Left() < kBlockFrame) return BlockRead::Short;
    // The results need no check: the test above made sure of the frame's 12 bytes.
    in.U32(&magic);
    in.U32(&length);
    in.U32(&crc);
    if (magic != kBlockMagic) return BlockRead::Bad;
    if (length > in.Left()) return BlockRead::Short;
    in.Take(length, payload);
    // The CRC covers the payload alone; a wrong length shows up as Short or as a CRC that does not
    // match.
    return Crc32(*payload) == crc ? BlockRead::Ok : BlockRead::Bad;
}

// True if a whole, checked block starts anywhere after `from`.
bool AnyBlockAfter(std::string_view bytes, std::size_t from) {
    for (std::size_t at = from; at + kBlockFrame <= bytes.size(); ++at) {
        // A cheap filter on the magic's first byte in the file, its low one (0x54, 'T'), before a
        // block is tried at this place.
        if (static_cast<unsigned char>(bytes[at]) != (kBlockMagic & 0xFF)) continue;
        Reader in(bytes.substr(at));
        std::string_view payload;
        if (ReadBlock(in, &payload) == BlockRead::Ok) return true;
    }
    return false;
}

bool Damaged(std::string* reason) {
    *reason = "damaged journal (an entry's checksum or length is wrong)";
    return false;
}

} // namespace

// The common CRC-32 (reflected polynomial 0xEDB88320), a byte at a time through a table built on
// the first call. Empty input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit) value = value & 1 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            made[i] = value;
        }
        return made;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string EncodeHeader(const JournalHeader& header) {
    // The body is built first because its length and CRC go before it. Version and system stay
    // outside the CRC, so DecodeJournal can name a mismatch there before it checks the body.
    std::string body;
    PutU32(&body, static_cast<std::uint32_t>(header.kind));
    PutU64(&body, header.started);
    PutPath(&body, header.undoes);
    std::string out(kMagic, sizeof kMagic);
    PutU32(&out, kVersion);
    PutU32(&out, kSystem);
    PutU32(&out, static_cast<std::uint32_t>(body.size()));
    PutU32(&out, Crc32(body));
    out += body;
    return out;
}

namespace {

void AppendFramed(const std::string& payload, std::string* out) {
    PutU32(out, kBlockMagic);
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    PutU32(out, Crc32(payload));
    *out += payload;
}

} // namespace

// Appends to *out without clearing it. All the entries share one CRC, so they are read back
// together or not at all. `entries` must not be empty: DecodeJournal takes a count of 0 as damage.
void EncodeBlock(const std::vector<JournalEntry>& entries, std::string* out) {
    std::string payload;
    PutU32(&payload, static_cast<std::uint32_t>(entries.size()));
    for (const JournalEntry& entry : entries) {
        PutPath(&payload, entry.path);
        PutU64(&payload, entry.identity.device);
        PutU64(&payload, entry.identity.file);
        PutU64(&payload, entry.size);
        // An entry with `replaced` must have `rewritten` set too, or ReadEntry refuses the flags.
        PutU32(&payload, (entry.rewritten ? kRewritten : 0) | (entry.replaced ? kReplacedRun : 0));
        PutU32(&payload, static_cast<std::uint32_t>(entry.changes.size()));
        for (const ChangeLabel& label : entry.changes) {
            PutText(&payload, label.name);
            PutText(&payload, label.before);
            PutText(&payload, label.after);
        }
        PutU32(&payload, static_cast<std::uint32_t>(entry.spans.size()));
        for (const ChangedSpan& span : entry.spans) {
            PutU64(&payload, span.offset);
            // Only the size of `before` is stored, so `written` must have the same size for the
            // reader to find the next field.
            PutU32(&payload, static_cast<std::uint32_t>(span.before.size()));
            payload.append(reinterpret_cast<const char*>(span.before.data()), span.before.size());
            payload.append(reinterpret_cast<const char*>(span.written.data()), span.written.size());
        }
        if (entry.replaced) {
            PutU64(&payload, entry.replaced->offset);
            PutBytes(&payload, entry.replaced->before.data(), entry.replaced->before.size());
            PutBytes(&payload, entry.replaced->written.data(), entry.replaced->written.size());
        }
    }
    AppendFramed(payload, out);
}

// `entryCount` is the total over all blocks of the journal; DecodeJournal compares it with the
// entries it has read.
std::string EncodeEnd(std::uint64_t entryCount) {
    std::string payload, out;
    PutU32(&payload, kEndMark);
    PutU64(&payload, entryCount);
    AppendFramed(payload, &out);
    return out;
}

// On false, *contents may hold what was read before the fault and is not to be used. True does not
// mean that the run ended: `finished` is set only by an end block, `cutOff` only by an unreadable
// tail.
bool DecodeJournal(std::string_view bytes, JournalContents* contents, std::string* reason) {
    *contents = JournalContents();
    Reader in(bytes);
    std::string_view magic, body;
    std::uint32_t version = 0, system = 0, length = 0, crc = 0;
    if (!in.Take(sizeof kMagic, &magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) {
        *reason = "not a journal of tarnwick-fold";
        return false;
    }
    if (!in.U32(&version) || version != kVersion) {
        *reason = "a journal of another version of tarnwick-fold";
        return false;
    }
    if (!in.U32(&system) || system != kSystem) {
        *reason = "a journal written on another system";
        return false;
    }
    if (!in.U32(&length) || !in.U32(&crc) || !in.Take(length, &body) || Crc32(body) != crc) {
        *reason = "damaged journal (its header)";
        return false;
    }
    Reader head(body);
    std::uint32_t kind = 0;
    if (!head.U32(&kind) || (kind != 1 && kind != 2) || !head.U64(&contents->header.started) ||
        !head.Path(&contents->header.undoes)) {
        *reason = "damaged journal (its header)";
        return false;
    }
    contents->header.kind = static_cast<RunKind>(kind);

    while (in.Left() > 0) {
        const std::size_t blockAt = in.At();
        std::string_view payload;
        const BlockRead read = ReadBlock(in, &payload);
        if (read != BlockRead::Ok) {
            // A block cut short by a crash is the last thing in the file: it
            // was never made durable, so none of its saves began. Anything
            // readable after it, or a block after the end, is damage.
            if (contents->finished || AnyBlockAfter(bytes, blockAt + 1)) return Damaged(reason);
            contents->cutOff = true;
            return true;
        }
        if (contents->finished) return Damaged(reason);
        Reader block(payload);
        std::uint32_t count = 0;
        if (!block.U32(&count)) return Damaged(reason);
        // Tested before the count's limits, which the mark would fail.
        if (count == kEndMark) {
            std::uint64_t total = 0;
            if (!block.U64(&total) || block.Left() != 0 || total != contents->entries.size())
                return Damaged(reason);
            contents->finished = true;
            continue;
        }
        // The smallest entry takes 40 bytes: path length 4, device, file and size 8 each, flags 4,
        // and the two counts 4 each.
        if (count == 0 || count > block.Left() / 40) return Damaged(reason);
        bool good = true;
        for (std::uint32_t i = 0; i < count && good; ++i) {
            contents->entries.emplace_back();
            good = ReadEntry(block, &contents->entries.back());
        }
        // The entries must use up the payload exactly; bytes left over mean that count and
        // contents disagree, even though the CRC matched.
        if (!good || block.Left() != 0) return Damaged(reason);
    }
    return true;
}

