// Telling a protected file by its header.
#pragma once

#include "asf_header.h"

namespace wmeditor {

// True if the header holds a Digital Signature, Content Encryption or Extended
// Content Encryption Object at the top level, or an Advanced Content
// Encryption Object in a Header Extension.
bool IsProtectedHeader(const AsfHeader& model);

} // namespace wmeditor
