// The editor's COM surface: interfaces, references, and what each operation
// says when it is called at the wrong time or with null pointers.
#include <gtest/gtest.h>

#include "asf_builder.h"
#include "editor_harness.h"

namespace editortest {
namespace {

namespace asfbuild = asf;
using asf::SimpleFile;

// COM identity is judged by the IUnknown pointer, so that one is fetched first and held through
// the loop as the yardstick. Each successful QueryInterface adds a reference, and every one is
// matched by a Release.
TEST(EditorInterface, AnswersItsFourInterfacesOnOneObject) {
    EditorHarness h;
    void* unknown = nullptr;
    ASSERT_EQ(h.editor->QueryInterface(IID_IUnknown, &unknown), S_OK);
    for (const IID* iid : {&IID_IUnknown, &IID_IWMMetadataEditor, &IID_IWMHeaderInfo,
                           &IID_IWMHeaderInfo3}) {
        void* got = nullptr;
        ASSERT_EQ(h.editor->QueryInterface(*iid, &got), S_OK);
        ASSERT_NE(got, nullptr);
        // Every interface leads back to the same identity.
        void* again = nullptr;
        ASSERT_EQ(static_cast<IUnknown*>(got)->QueryInterface(IID_IUnknown, &again), S_OK);
        EXPECT_EQ(again, unknown);
        static_cast<IUnknown*>(again)->Release();
        static_cast<IUnknown*>(got)->Release();
    }
    static_cast<IUnknown*>(unknown)->Release();
}

TEST(EditorInterface, RefusesOtherInterfacesAndNullOutPointers) {
    EditorHarness h;
    const IID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Starts out non-null, so the check below proves that a refused query writes null and does not
    // just leave the pointer alone.
    void* got = &h;
    EXPECT_EQ(h.editor->QueryInterface(other, &got), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(h.editor->QueryInterface(IID_IWMHeaderInfo3, nullptr), E_POINTER);
    EXPECT_EQ(wmeditor::CreateAsfEditor(wmeditor::DefaultFileLayer(), nullptr), E_POINTER);
}

// All interfaces share one count, and AddRef and Release return its new value, so calls through
// editor and info interleave as 3, 4, 3, 2. The test must end at 2, since the harness's destructor
// releases both pointers.
TEST(EditorInterface, CountsReferencesAcrossInterfaces) {
    EditorHarness h; // holds the editor and the header information: 2
    EXPECT_EQ(h.editor->AddRef(), 3u);
    EXPECT_EQ(h.info->AddRef(), 4u);
    EXPECT_EQ(h.editor->Release(), 3u);
    EXPECT_EQ(h.info->Release(), 2u);
}

// Goes without the harness to see the bare count: the new editor carries a single reference, so
// one Release brings it to 0.
TEST(EditorInterface, WMCreateEditorGivesAWorkingEditor) {
    IWMMetadataEditor* editor = nullptr;
    ASSERT_EQ(WMCreateEditor(&editor), S_OK);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Close(), WMED_E_NO_FILE);
    EXPECT_EQ(editor->Release(), 0u);
}

// The arguments are otherwise usable, so the missing file is the only reason to fail. It is also
// reported ahead of the length: the second read offers a buffer with a length of 0 and still gets
// WMED_E_NO_FILE.
TEST(EditorInterface, OperationsWithNoFileOpenFail) {
    EditorHarness h;
    WORD stream = 0, length = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
    BYTE buffer[8] = {};
    EXPECT_EQ(h.info->GetAttributeByName(&stream, u"Title", &type, nullptr, &length),
              WMED_E_NO_FILE);
    EXPECT_EQ(h.info->GetAttributeByName(&stream, u"Title", &type, buffer, &length),
              WMED_E_NO_FILE);
    // Two zero bytes make a valid empty string, its terminating NUL alone.
    EXPECT_EQ(h.info->SetAttribute(0, u"Title", WMT_TYPE_STRING, buffer, 2), WMED_E_NO_FILE);
    EXPECT_EQ(h.Flush(), WMED_E_NO_FILE);
    EXPECT_EQ(h.Close(), WMED_E_NO_FILE);
}

// The two files have different titles, so a read tells which one is open. A refused second Open
// must leave the first file in use.
TEST(EditorInterface, OneFileAtATimeAndReusableAfterClose) {
    TempFolder folder;
    const std::string a = folder.File("a.wma"), b = folder.File("b.wma");
    WriteFile(a, SimpleFile({asfbuild::ContentDescription(asfbuild::Utf16(u"A"))}));
    WriteFile(b, SimpleFile({asfbuild::ContentDescription(asfbuild::Utf16(u"B"))}));
    EditorHarness h;
    ASSERT_EQ(h.Open(a), S_OK);
    EXPECT_EQ(h.Open(b), WMED_E_FILE_OPEN);
    EXPECT_EQ(h.Get(u"Title").bytes, asfbuild::Utf16(u"A")); // still the first file
    EXPECT_EQ(h.Close(), S_OK);
    EXPECT_EQ(h.Close(), WMED_E_NO_FILE);
    EXPECT_EQ(h.Get(u"Title").hr, WMED_E_NO_FILE);
    ASSERT_EQ(h.Open(b), S_OK);
    EXPECT_EQ(h.Get(u"Title").bytes, asfbuild::Utf16(u"B"));
    // A failed Open leaves nothing open.
    EXPECT_EQ(h.Close(), S_OK);
    EXPECT_EQ(h.Open(folder.File("missing.wma")), WMED_E_CANNOT_READ);
    EXPECT_EQ(h.Get(u"Title").hr, WMED_E_NO_FILE);
    // An Open that failed must not block the next one.
    EXPECT_EQ(h.Open(a), S_OK);
}

// Open is given its null while no file is open. A file is then opened for the rest, so that
// WMED_E_NO_FILE cannot get in before E_POINTER.
TEST(EditorInterface, NullArgumentsAreRefused) {
    TempFolder folder;
    const std::string a = folder.File("a.wma");
    WriteFile(a, SimpleFile({asfbuild::ContentDescription(asfbuild::Utf16(u"A"))}));
    EditorHarness h;
    EXPECT_EQ(h.editor->Open(nullptr), E_POINTER);
    ASSERT_EQ(h.Open(a), S_OK);
    WORD stream = 0, length = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
    // Each call makes one required pointer null in turn. The null buffer is not at fault in these
    // four: with a length pointer, it is an ordinary size query.
    EXPECT_EQ(h.info->GetAttributeByName(nullptr, u"Title", &type, nullptr, &length), E_POINTER);
    EXPECT_EQ(h.info->GetAttributeByName(&stream, nullptr, &type, nullptr, &length), E_POINTER);
    EXPECT_EQ(h.info->GetAttributeByName(&stream, u"Title", nullptr, nullptr, &length), E_POINTER);
    EXPECT_EQ(h.info->GetAttributeByName(&stream, u"Title", &type, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(h.info->SetAttribute(0, nullptr, WMT_TYPE_STRING, nullptr, 0), E_POINTER);
    // A null value is refused here along with a length of 4, which promises bytes that are not
    // there.
    EXPECT_EQ(h.info->SetAttribute(0, u"Title", WMT_TYPE_STRING, nullptr, 4), E_POINTER);
}

} // namespace
} // namespace editortest
