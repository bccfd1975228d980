// Finding an attribute by stream and name, in the look-up order.
#include "asf_lookup.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "asf_bytes.h"

namespace wmeditor {

namespace {

constexpr std::string_view kContentDescriptionNames[kContentDescriptionFields] = {
    "Title", "Author", "Copyright", "Description", "Rating"};

bool EqualsAscii(const WCHAR* name, std::size_t units, const char* ascii) {
    std::size_t i = 0;
    for (; i < units; ++i)
        if (ascii[i] == '\0' || static_cast<std::uint16_t>(name[i]) !=
                                    static_cast<std::uint8_t>(ascii[i]))
            return false;
    return ascii[i] == '\0';
}

// Each source's place in the look-up order, at the file level and at a
// stream; kNotLooked where that level does not look.
// A name that is no Content Description field's is not looked for there.
constexpr int kNotLooked = 3;
constexpr int kFileLevelRank[] = {0, 1, kNotLooked, 2}; // by AttributeSource
constexpr int kFileLevelRankPastFields[] = {kNotLooked, 1, kNotLooked, 2};
constexpr int kStreamRank[] = {kNotLooked, kNotLooked, 0, 1};
static_assert(static_cast<int>(AttributeSource::ContentDescription) == 0 &&
              static_cast<int>(AttributeSource::ExtendedContentDescription) == 1 &&
              static_cast<int>(AttributeSource::Metadata) == 2 &&
              static_cast<int>(AttributeSource::MetadataLibrary) == 3);

// A descriptor's or a record's stored name, without its trailing NULs, is
// exactly `name` (`units` units, none of them NUL).
bool RecordNameIs(const std::uint8_t* header, const AsfAttribute& attribute, const WCHAR* name,
                  std::size_t units) {
    if (attribute.nameLength % 2 != 0 || attribute.nameUnits != units) return false;
    const std::uint8_t* stored = header + attribute.nameOffset;
    if constexpr (std::endian::native == std::endian::little) {
        return std::memcmp(stored, name, 2 * units) == 0; // the stored order
    } else {
        for (std::size_t i = 0; i < units; ++i)
            if (LoadU16(stored + 2 * i) != static_cast<std::uint16_t>(name[i])) return false;
        return true;
    }
}

} // namespace

namespace {

// The names again in UTF-16, for callers that copy them out.
struct WideFieldName {
    static constexpr std::size_t kRoom = 12; // "Description" and its NUL
    WCHAR units[kRoom] = {};
    constexpr explicit WideFieldName(std::string_view ascii) {
        for (std::size_t i = 0; i < ascii.size(); ++i) units[i] = static_cast<WCHAR>(ascii[i]);
    }
};
constexpr WideFieldName kWideFieldNames[kContentDescriptionFields] = {
    WideFieldName(kContentDescriptionNames[0]), WideFieldName(kContentDescriptionNames[1]),
    WideFieldName(kContentDescriptionNames[2]), WideFieldName(kContentDescriptionNames[3]),
    WideFieldName(kContentDescriptionNames[4])};
static_assert([] {
    for (const std::string_view name : kContentDescriptionNames)
        if (name.size() >= WideFieldName::kRoom) return false;
    return true;
}());

} // namespace

const WCHAR* ContentDescriptionName(std::uint32_t field) { return kWideFieldNames[field].units; }

std::uint16_t ContentDescriptionNameUnits(std::uint32_t field) {
    return static_cast<std::uint16_t>(kContentDescriptionNames[field].size());
}

std::size_t NameUnits(const WCHAR* name) {
    std::size_t units = 0;
    while (name[units] != 0) ++units;
    return units;
}

int ContentDescriptionField(const WCHAR* name, std::size_t units) {
    if (units == 0) return -1;
    // The five names begin with five different letters.
    for (int field = 0; field < kContentDescriptionFields; ++field) {
        const std::string_view fieldName = kContentDescriptionNames[field];
        if (static_cast<std::uint16_t>(name[0]) == static_cast<std::uint8_t>(fieldName[0]))
            return units == fieldName.size() && EqualsAscii(name, units, fieldName.data()) ? field
                                                                                           : -1;
    }
    return -1;
}

// One pass over the attributes, keeping the match that comes first in the
// look-up order, and of those the first in the file.
const AsfAttribute* FindAttribute(const AsfHeader& model, const std::uint8_t* header,
                                  std::uint16_t stream, const WCHAR* name, std::size_t units) {
    // A Content Description field matches by its place, found once here.
    const int field = stream == 0 ? ContentDescriptionField(name, units) : -1;
    const int* const rankOf = stream != 0 ? kStreamRank
                              : field < 0 ? kFileLevelRankPastFields
                                          : kFileLevelRank;
    const AsfAttribute* found = nullptr;
    int foundRank = kNotLooked;
    for (const AsfAttribute& a : model.attributes) {
        const int rank = rankOf[static_cast<int>(a.source)];
        if (rank >= foundRank || a.stream != stream) continue;
        if (a.source == AttributeSource::ContentDescription) {
            // An empty field counts as absent.
            if (a.field != static_cast<std::uint32_t>(field) || a.valueLength == 0) continue;
        } else if (!RecordNameIs(header, a, name, units)) {
            continue;
        }
        found = &a;
        foundRank = rank;
        if (rank == 0) break;
    }
    return found;
}

const AsfAttribute* LastLookUp::Find(const AsfHeader& model, const std::uint8_t* header,
                                     std::uint16_t stream, const WCHAR* name) {
    if (known_ && stream == stream_ && IsLastName(name)) return found_;
    const std::size_t units = NameUnits(name);
    found_ = FindAttribute(model, header, stream, name, units);
    known_ = units <= kMostUnits;
    if (known_) {
        stream_ = stream;
        units_ = units;
        std::memcpy(name_, name, units * sizeof(WCHAR));
    }
    return found_;
}

bool LastLookUp::IsLastName(const WCHAR* name) const {
    // name_ holds no NUL, so a shorter name differs at its own NUL, and
    // nothing is read past it.
    for (std::size_t i = 0; i < units_; ++i)
        if (name[i] != name_[i]) return false;
    return name[units_] == 0;
}

} // namespace wmeditor
