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

// The name of a Content Description field (0..4), in ASCII.
const char* ContentDescriptionName(std::uint32_t field);

// True if the attribute's stored name, without its trailing NULs, is exactly
// `name`. Content Description fields match by their field's name.
bool NameMatches(const std::uint8_t* header, const AsfAttribute& attribute, const WCHAR* name,
                 std::size_t units);

// The first attribute of that name at that stream, or null. Stream 0 looks in
// the Content Description (an empty field counts as absent), then the Extended
// Content Description, then the Metadata Library's file-level records. Any other
// stream looks in the Metadata Object, then the Metadata Library.
const AsfAttribute* FindAttribute(const AsfHeader& model, const std::uint8_t* header,
                                  std::uint16_t stream, const WCHAR* name, std::size_t units);

} // namespace wmeditor
