// Every call of the editor's interfaces answers E_OUTOFMEMORY when an
// allocation fails; no exception leaves them. This executable replaces the
// global operator new so that a test can make the next allocations fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "asf_builder.h"
#include "editor_harness.h"
#include "header_values.h"

namespace {
bool failAllocations = false;
}

void* operator new(std::size_t size) {
    if (failAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace editortest {
namespace {

using namespace asf;

// The first edit keeps the header as read aside, which allocates.
TEST(OutOfMemory, TheFirstEditOfAValueByItsPlaceFailsCleanly) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    const Bytes original = SimpleFile({ContentDescription(Utf16(u"\uFF34"))});
    WriteFile(path, original);
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    IWMHeaderValues* values = nullptr;
    ASSERT_EQ(h.editor->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values)),
              S_OK);
    const Bytes title = Utf16(u"T");
    failAllocations = true;
    const HRESULT hr =
        values->SetTextValue(0, title.data(), static_cast<DWORD>(title.size()));
    failAllocations = false;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(h.Flush(), S_OK); // nothing changed
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(values->SetTextValue(0, title.data(), static_cast<DWORD>(title.size())), S_OK);
    EXPECT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadBack(path, u"Title").bytes, title);
    values->Release();
}

} // namespace
} // namespace editortest
