// Telling a protected file by its header.
#pragma once

#include <cstdint>

#include "asf_header.h"

namespace wmeditor {

// True if the header holds a Digital Signature, Content Encryption or Extended
// Content Encryption Object at the top level, or an Advanced Content
// Encryption Object in a Header Extension. `model` describes `header`.
bool IsProtectedHeader(const AsfHeader& model, const std::uint8_t* header);

} // namespace wmeditor
