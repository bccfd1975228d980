// Command-line bytes to UTF-16 for the test tools, by the one rule of
// native_name.h, which the editor turns back into the same bytes.
#pragma once

#include <windows.h>

#include <string>

#include "native_name.h"

using WideString = std::basic_string<WCHAR>;

inline WideString ArgToUtf16(const char* arg) { return NativeNameToUtf16(arg); }
