// Short editor sessions for the tests: read one text attribute, or set one and
// save, through the public interface only.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "metadata_editor.h"

// Opens the file, sets the text attribute (with its NUL) and flushes.
// Returns the first failure, or Flush's result.
HRESULT SetText(const std::filesystem::path& path, LPCWSTR name, const std::u16string& value);
// The same for a value of any type.
HRESULT SetValue(const std::filesystem::path& path, LPCWSTR name, WMT_ATTR_DATATYPE type,
                 const std::vector<BYTE>& value);
struct TypedValue {
    WMT_ATTR_DATATYPE type;
    std::vector<BYTE> bytes;
    bool operator==(const TypedValue&) const = default;
};
std::optional<TypedValue> GetValue(const std::filesystem::path& path, LPCWSTR name);
// The attribute's text without its NUL, or nothing if it cannot be read.
std::optional<std::u16string> GetText(const std::filesystem::path& path, LPCWSTR name);

// A title long enough that no padding in the test files can take it: the save
// must take the rewrite path.
std::u16string LongTitle();

inline void PrintTo(const TypedValue& value, std::ostream* out) {
    *out << "type " << value.type << ", " << value.bytes.size() << " bytes";
}
