// The attribute that a Vorbis comment field stands for, by the one table of
// names (tag_names.h): field names compare ignoring ASCII letter case, as the
// format says, and every spelling of the table counts.
#pragma once

#include <string_view>

#include "tag_names.h"

namespace vorbis {

// The row whose Vorbis fields include `field`, or null.
const TagName* TagNameOfField(std::string_view field);

} // namespace vorbis
