// Inputs the fuzzers found, each as a named case built by hand so that it shows
// the fault plainly. (The raw inputs are kept in fuzz/regressions/ and replayed
// through the fuzz targets by ctest.)
#include <gtest/gtest.h>

#include <functional>

#include "asf_builder.h"
#include "editor_harness.h"
#include "temp_folder.h"

using namespace asf;

namespace {

using asf_guids::kExtendedContentDescriptionObject;
using asf_guids::kMetadataLibraryObject;

// An edit: set `name` to `value` and save. It either fails and leaves the file
// byte-identical, or succeeds and the value reads back.
struct Edit {
    const char* name;
    const char* found; // which target found it, and what it saw
    std::function<Bytes()> make;
    LPCWSTR attribute;
    WMT_ATTR_DATATYPE type;
    std::vector<BYTE> value;
};

void PrintTo(const Edit& e, std::ostream* out) { *out << e.name; }

Bytes EcdWithTrailingBytes() {
    // Count 0, then bytes that read as one descriptor once the count is 1.
    Bytes body;
    Put16(body, 0);
    const Bytes name = Utf16(u"WM/Hidden");
    Put16(body, std::uint16_t(name.size()));
    Append(body, name);
    Put16(body, 0);
    Put16(body, 4);
    Append(body, Utf16(u"x"));
    return File({FileProperties(), StreamProperties(), HeaderExtension({}),
                 ContentDescription(kFullWidthTitle), Object(kExtendedContentDescriptionObject, body)});
}

Bytes LibraryWithTrailingBytes() {
    Bytes body;
    Put16(body, 0);
    const Bytes name = Utf16(u"WM/Hidden");
    for (std::uint16_t field : {std::uint16_t(0), std::uint16_t(0), std::uint16_t(name.size()), std::uint16_t(6)})
        Put16(body, field);
    Put32(body, 4);
    Append(body, name);
    Append(body, Utf16(u"x"));
    return File({FileProperties(), StreamProperties(),
                 HeaderExtension({Object(kMetadataLibraryObject, body)}),
                 ContentDescription(kFullWidthTitle)});
}

const Edit kEdits[] = {
    {"NewDescriptorAfterBytesBeyondTheCount",
     "fuzz_edit: SetAttribute and Flush succeeded, the value did not read back",
     EcdWithTrailingBytes, TEXT("WM/AlbumTitle"), WMT_TYPE_STRING, Utf16(u"Album")},
    {"NewLibraryRecordAfterBytesBeyondTheCount",
     "the same fault in the Metadata Library (found by reading the code after the first)",
     LibraryWithTrailingBytes, TEXT("WM/MediaClassPrimaryID"), WMT_TYPE_GUID, Bytes(16, 0x5A)},
};

class FuzzRegression : public testing::TestWithParam<Edit> {};

TEST_P(FuzzRegression, AnEditFailsWholeOrReadsBack) {
    const Edit& e = GetParam();
    TempFolder dir;
    const auto path = dir.File("case.wma");
    const Bytes before = e.make();
    WriteFile(path, before);
    const HRESULT saved = SetValue(path, e.attribute, e.type, e.value);
    if (FAILED(saved)) {
        EXPECT_EQ(ReadFile(path), before) << e.found;
    } else {
        const Value read = ReadBack(path, e.attribute);
        EXPECT_EQ(read.hr, S_OK) << e.found;
        EXPECT_EQ(read.type, e.type) << e.found;
        EXPECT_EQ(read.bytes, e.value) << e.found;
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"case.wma"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FuzzRegression, testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
