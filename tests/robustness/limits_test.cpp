// The editor's limits (asf_limits.h) met by an edit rather than by the file as
// it is read: an edit that would take the header past the most bytes, objects
// or attributes the editor takes is refused, and nothing is written; the same
// edit that stays at the limit is saved. (Files beyond the limits as they are
// read are refused at Open; tests/editor covers that edge.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "asf_builder.h"
#include "asf_limits.h"
#include "editor_harness.h"
#include "temp_folder.h"

using namespace asf;
namespace fs = std::filesystem;

namespace {

// A file whose header is exactly `headerBytes` long: a short title and an
// unknown object that fills the rest, left as a hole in a sparse file. No
// Padding Object, so growth takes the rewrite path.
// Returns the length of the file.
std::size_t WriteHeaderOfSize(const fs::path& path, std::size_t headerBytes) {
    const Bytes small = File({FileProperties(), StreamProperties(), HeaderExtension({}),
                              ContentDescription(u"t"), Object(kUnknownGuid, {})});
    const std::size_t smallHeader = std::size_t(small[16] | small[17] << 8 | small[18] << 16);
    Bytes head(small.begin(), small.begin() + std::ptrdiff_t(smallHeader));
    const Bytes data(small.begin() + std::ptrdiff_t(smallHeader), small.end());
    Set64(head, 16, headerBytes);
    Set64(head, smallHeader - 24 + 16, 24 + headerBytes - smallHeader);
    WriteFile(path, head);
    const int fd = open(path.c_str(), O_WRONLY);
    EXPECT_EQ(pwrite(fd, data.data(), data.size(), off_t(headerBytes)), ssize_t(data.size()));
    close(fd);
    return headerBytes + data.size();
}

TEST(LimitsOnEdit, AnEditMayGrowTheHeaderToTheLargestSizeButNotPastIt) {
    TempFolder dir;
    const auto path = dir.File("big.wma");
    // The title "t" grows by `growth` bytes.
    const std::size_t growth = 200;
    const std::u16string title = u"t" + std::u16string(growth / 2, u'g');

    const std::size_t length = WriteHeaderOfSize(path, wmeditor::kMaxHeaderBytes - growth);
    ASSERT_EQ(SetText(path, TEXT("Title"), title), S_OK);
    EXPECT_EQ(fs::file_size(path), length + growth);
    EXPECT_EQ(ReadBack(path, TEXT("Title")).Text(), title);

    WriteHeaderOfSize(path, wmeditor::kMaxHeaderBytes - growth + 2);
    const Bytes before = ReadFile(path);
    EXPECT_EQ(SetText(path, TEXT("Title"), title), WMED_E_LIMIT);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.wma"});
}

// A header of `objects` objects in all, the last `fill` of them Padding (top
// level), with a Content Description and no ECD.
Bytes ObjectsFile(std::size_t objects) {
    std::vector<Bytes> children = {FileProperties(), StreamProperties(), HeaderExtension({}),
                                   ContentDescription(u"t")};
    while (children.size() < objects) children.push_back(Object(kUnknownGuid, {}));
    return File(children);
}

// `attributes` descriptors in the ECD, and a Content Description (whose five
// fields the limit does not count) before it or after it.
Bytes AttributesFile(std::size_t attributes, bool descriptionFirst = true) {
    std::vector<Descriptor> descriptors;
    for (std::size_t i = 0; i < attributes; ++i) descriptors.push_back({u"a", 0, Utf16(u"v")});
    std::vector<Bytes> children = {FileProperties(), StreamProperties(), HeaderExtension({}),
                                   ExtendedContent(descriptors)};
    children.insert(descriptionFirst ? children.end() - 1 : children.end(), ContentDescription(u"t"));
    return File(children);
}

TEST(Limits, TheContentDescriptionFieldsDoNotCountWhereverTheObjectLies) {
    TempFolder dir;
    for (bool first : {false, true}) {
        WriteFile(dir.File("a.wma"), AttributesFile(wmeditor::kMaxAttributes, first));
        EXPECT_EQ(ReadBack(dir.File("a.wma"), TEXT("Title")).Text(), u"t")
            << (first ? "Content Description first" : "Content Description last");
    }
}

struct EditCase {
    const char* what;
    std::function<Bytes()> make;
    LPCWSTR name;
    HRESULT expected;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.what; }

class LimitOnEdit : public testing::TestWithParam<EditCase> {};

TEST_P(LimitOnEdit, IsRefusedWithNothingWrittenOrSaved) {
    const EditCase& c = GetParam();
    TempFolder dir;
    const auto path = dir.File("a.wma");
    const Bytes before = c.make();
    WriteFile(path, before);
    ASSERT_EQ(ReadBack(path, TEXT("Title")).Text(), u"t") << "the file itself is within the limits";
    EXPECT_EQ(SetText(path, c.name, u"new value"), c.expected);
    if (c.expected == S_OK) {
        EXPECT_EQ(ReadBack(path, c.name).Text(), u"new value");
    } else {
        EXPECT_EQ(ReadFile(path), before);
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.wma"});
}

using wmeditor::kMaxAttributes;
using wmeditor::kMaxObjects;
const EditCase kEditCases[] = {
    // A new ECD attribute in a file without an ECD adds one object.
    {"ObjectOneBelowTheLimitThenOneMore", [] { return ObjectsFile(kMaxObjects - 1); },
     TEXT("WM/AlbumTitle"), S_OK},
    {"ObjectsAtTheLimitThenOneMore", [] { return ObjectsFile(kMaxObjects); },
     TEXT("WM/AlbumTitle"), WMED_E_LIMIT},
    {"ObjectsAtTheLimitAndAValueReplaced", [] { return ObjectsFile(kMaxObjects); }, TEXT("Title"),
     S_OK},
    {"AttributeOneBelowTheLimitThenOneMore", [] { return AttributesFile(kMaxAttributes - 1); },
     TEXT("WM/AlbumTitle"), S_OK},
    {"AttributesAtTheLimitThenOneMore", [] { return AttributesFile(kMaxAttributes); },
     TEXT("WM/AlbumTitle"), WMED_E_LIMIT},
    {"AttributesAtTheLimitAndAValueReplaced", [] { return AttributesFile(kMaxAttributes); },
     TEXT("Title"), S_OK},
};

INSTANTIATE_TEST_SUITE_P(Cases, LimitOnEdit, testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
