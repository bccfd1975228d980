// Finding an attribute by stream and name in a parsed header.
#pragma once

#include <windows.h>

#include <cstddef>

#include "asf_header.h"

namespace wmeditor {

// The number of UTF-16 units before the terminating NUL.
std::size_t NameUnits(const WCHAR* name);

// The Content Description field of that name (0 Title, 1 Author, 2 Copyright,
// 3 Description, 4 Rating), or -1.
int ContentDescriptionField(const WCHAR* name, std::size_t units);

// The name of a Content Description field (0..4), NUL-terminated, and its length.
const WCHAR* ContentDescriptionName(std::uint32_t field);
std::uint16_t ContentDescriptionNameUnits(std::uint32_t field);

// The first attribute of that name at that stream, or null. Stream 0 looks in
// the Content Description (an empty field counts as absent), then the Extended
// Content Description, then the Metadata Library's file-level records. Any other
// stream looks in the Metadata Object, then the Metadata Library.
const AsfAttribute* FindAttribute(const AsfHeader& model, const std::uint8_t* header,
                                  std::uint16_t stream, const WCHAR* name, std::size_t units);

// FindAttribute that remembers its last answer: a caller asks for a value's
// size and then for the value, by the same name. Forget whenever the header
// or its model changes.
class LastLookUp {
public:
    const AsfAttribute* Find(const AsfHeader& model, const std::uint8_t* header,
                             std::uint16_t stream, const WCHAR* name);
    void Forget() { known_ = false; }

private:
    bool IsLastName(const WCHAR* name) const;

    static constexpr std::size_t kMostUnits = 64; // longer names are not remembered
    bool known_ = false;
    std::uint16_t stream_ = 0;
    std::size_t units_ = 0;
    WCHAR name_[kMostUnits];
    const AsfAttribute* found_ = nullptr;
};

} // namespace wmeditor
