#include "asf_lookup.h"

#include <cstring>

#include "asf_bytes.h"

namespace wmeditor {

namespace {

const char* const kContentDescriptionNames[kContentDescriptionFields] = {
    "Title", "Author", "Copyright", "Description", "Rating"};

bool EqualsAscii(const WCHAR* name, std::size_t units, const char* ascii) {
    std::size_t i = 0;
    for (; i < units; ++i)
        if (ascii[i] == '\0' || static_cast<std::uint16_t>(name[i]) !=
                                    static_cast<std::uint8_t>(ascii[i]))
            return false;
    return ascii[i] == '\0';
}

const AsfAttribute* FirstFrom(const AsfHeader& model, const std::uint8_t* header,
                              AttributeSource source, std::uint16_t stream, const WCHAR* name,
                              std::size_t units) {
    for (const AsfAttribute& a : model.attributes) {
        if (a.source != source || a.stream != stream) continue;
        if (source == AttributeSource::ContentDescription && a.valueLength == 0) continue;
        if (NameMatches(header, a, name, units)) return &a;
    }
    return nullptr;
}

} // namespace

const char* ContentDescriptionName(std::uint32_t field) {
    return kContentDescriptionNames[field];
}

std::size_t NameUnits(const WCHAR* name) {
    std::size_t units = 0;
    while (name[units] != 0) ++units;
    return units;
}

int ContentDescriptionField(const WCHAR* name, std::size_t units) {
    for (int field = 0; field < kContentDescriptionFields; ++field)
        if (EqualsAscii(name, units, kContentDescriptionNames[field])) return field;
    return -1;
}

bool NameMatches(const std::uint8_t* header, const AsfAttribute& attribute, const WCHAR* name,
                 std::size_t units) {
    if (attribute.source == AttributeSource::ContentDescription)
        return EqualsAscii(name, units, kContentDescriptionNames[attribute.field]);
    if (attribute.nameLength % 2 != 0) return false;
    const std::uint8_t* stored = header + attribute.nameOffset;
    std::size_t storedUnits = attribute.nameLength / 2;
    while (storedUnits > 0 && LoadU16(stored + 2 * (storedUnits - 1)) == 0) --storedUnits;
    if (storedUnits != units) return false;
    for (std::size_t i = 0; i < units; ++i)
        if (LoadU16(stored + 2 * i) != static_cast<std::uint16_t>(name[i])) return false;
    return true;
}

const AsfAttribute* FindAttribute(const AsfHeader& model, const std::uint8_t* header,
                                  std::uint16_t stream, const WCHAR* name, std::size_t units) {
    static const AttributeSource kFileLevel[] = {AttributeSource::ContentDescription,
                                                 AttributeSource::ExtendedContentDescription,
                                                 AttributeSource::MetadataLibrary};
    static const AttributeSource kStreamLevel[] = {AttributeSource::Metadata,
                                                   AttributeSource::MetadataLibrary};
    if (stream == 0) {
        for (AttributeSource source : kFileLevel)
            if (const AsfAttribute* a = FirstFrom(model, header, source, 0, name, units)) return a;
    } else {
        for (AttributeSource source : kStreamLevel)
            if (const AsfAttribute* a = FirstFrom(model, header, source, stream, name, units))
                return a;
    }
    return nullptr;
}

const AsfAttribute* LastLookUp::Find(const AsfHeader& model, const std::uint8_t* header,
                                     std::uint16_t stream, const WCHAR* name) {
    const std::size_t units = NameUnits(name);
    if (known_ && stream == stream_ && units == units_ &&
        std::memcmp(name, name_, units * sizeof(WCHAR)) == 0)
        return found_;
    found_ = FindAttribute(model, header, stream, name, units);
    known_ = units <= kMostUnits;
    if (known_) {
        stream_ = stream;
        units_ = units;
        std::memcpy(name_, name, units * sizeof(WCHAR));
    }
    return found_;
}

} // namespace wmeditor
