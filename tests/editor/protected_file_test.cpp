// A protected file: its header can be read, but neither SetAttribute nor
// SetTextValue changes it, and the dialog's pass leaves it byte for byte.
#include <gtest/gtest.h>

#include <memory>

#include <asf_guids.h>

#include "asf_builder.h"
#include "attribute_pass.h"
#include "editor_harness.h"
#include "header_values.h"
#include "pass_report.h"

namespace editortest {
namespace {

using namespace asf;

struct ProtectionCase {
    const char* name;
    const asf_guids::Guid* guid;
    bool inExtension; // inside the Header Extension, else at the top level
    bool isProtected;
};

void PrintTo(const ProtectionCase& c, std::ostream* out) { *out << c.name; }

Bytes FileWith(const ProtectionCase& c) {
    const Bytes object = Object(*c.guid, Bytes(40, 0x5A));
    std::vector<Bytes> extension = {Padding(64)};
    std::vector<Bytes> children = {ContentDescription(Utf16(u"\uFF34itle")),
                                   ExtendedContent({{u"WM/AlbumTitle", kString,
                                                     Utf16(u"\uFF21lbum")}})};
    (c.inExtension ? extension : children).push_back(object);
    children.push_back(HeaderExtension(extension));
    return SimpleFile(children);
}

class ProtectedFile : public testing::TestWithParam<ProtectionCase> {};

TEST_P(ProtectedFile, IsReadButNeverChanged) {
    const ProtectionCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.File("p.wma");
    const Bytes original = FileWith(c);
    WriteFile(path, original);

    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    IWMHeaderValues* values = nullptr;
    ASSERT_EQ(h.editor->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values)),
              S_OK);
    BOOL isProtected = -1;
    EXPECT_EQ(values->IsProtected(&isProtected), S_OK);
    EXPECT_EQ(isProtected, c.isProtected ? TRUE : FALSE);
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"\uFF34itle"));

    const HRESULT refused = c.isProtected ? WMED_E_PROTECTED : S_OK;
    EXPECT_EQ(h.SetText(u"Title", u"Title"), refused);
    const Bytes album = Utf16(u"Album");
    DWORD count = 0;
    ASSERT_EQ(values->GetValueCount(&count), S_OK);
    EXPECT_EQ(values->SetTextValue(count - 1, album.data(), static_cast<DWORD>(album.size())),
              refused);
    EXPECT_EQ(h.Flush(), S_OK);
    values->Release();
    h.Close();
    if (c.isProtected) {
        EXPECT_EQ(ReadFile(path), original);
        // The dialog's pass: the write is refused, Flush has nothing to write.
        IWMMetadataEditor* editor = nullptr;
        ASSERT_EQ(WMCreateEditor(&editor), S_OK);
        ConvertFileTags(editor, Wide(path).c_str());
        EXPECT_EQ(ReadFile(path), original);
        // The recorded pass says so in both modes: by the refused write, and
        // in a preview, which writes nothing, by asking.
        for (const PassMode mode : {PassMode::Write, PassMode::Preview}) {
            auto report = std::make_unique<PassReport>();
            RunAttributePass(editor, Wide(path).c_str(), mode, report.get());
            EXPECT_TRUE(report->changed);
            EXPECT_TRUE(report->protectedFile) << (mode == PassMode::Write ? "write" : "preview");
        }
        editor->Release();
        EXPECT_EQ(ReadFile(path), original);
    } else {
        EXPECT_EQ(ReadBack(path, u"Title").bytes, Utf16(u"Title"));
        EXPECT_EQ(ReadBack(path, u"WM/AlbumTitle").bytes, album);
    }
}

using namespace asf_guids;

INSTANTIATE_TEST_SUITE_P(
    Objects, ProtectedFile,
    testing::Values(
        ProtectionCase{"DigitalSignature", &kDigitalSignatureObject, false, true},
        ProtectionCase{"ContentEncryption", &kContentEncryptionObject, false, true},
        ProtectionCase{"ExtendedContentEncryption", &kExtendedContentEncryptionObject, false,
                       true},
        ProtectionCase{"AdvancedContentEncryptionInExtension",
                       &kAdvancedContentEncryptionObject, true, true},
        // Where the format does not put them, they are unknown objects like any other.
        ProtectionCase{"AdvancedContentEncryptionAtTopLevel",
                       &kAdvancedContentEncryptionObject, false, false},
        ProtectionCase{"DigitalSignatureInExtension", &kDigitalSignatureObject, true, false},
        ProtectionCase{"ContentBranding", &kContentBrandingObject, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace editortest
