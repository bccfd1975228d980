// The string and name fields of compiled resources and dialog templates.
#pragma once

#include <string>

#include <byte_cursor.h>

#include "resource_name.h"

// A NUL-terminated UTF-16 string.
std::u16string ReadString(bytes::ByteCursor& cursor);
// sz_Or_Ord: 0xFFFF and an ordinal, or a string (an empty string is 0x0000).
ResourceName ReadName(bytes::ByteCursor& cursor);
