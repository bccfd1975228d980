// Every call of the editor's interfaces answers E_OUTOFMEMORY when an
// allocation fails; no exception leaves them, and no handle stays open. This
// executable replaces the global operator new so that a test can make
// allocations from some size up fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"
#include "header_values.h"

namespace {
constexpr std::size_t kNoFailure = ~std::size_t{0};
std::size_t failFrom = kNoFailure; // allocations of this size and more fail
}

// Every form that allocates from malloc, so that a sanitizer sees each
// delete match its new.
void* operator new(std::size_t size) {
    if (size >= failFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size >= failFrom ? nullptr : std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
    failFrom = 0;
    const HRESULT hr =
        values->SetTextValue(0, title.data(), static_cast<DWORD>(title.size()));
    failFrom = kNoFailure;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(h.Flush(), S_OK); // nothing changed
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(values->SetTextValue(0, title.data(), static_cast<DWORD>(title.size())), S_OK);
    EXPECT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadBack(path, u"Title").bytes, title);
    values->Release();
}

// A header of 2 MiB: Open fails to make room for it after opening the file.
TEST(OutOfMemory, AnOpenThatRunsOutLeavesNothingOpen) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    const Bytes original =
        SimpleFile({ContentDescription(Utf16(u"\uFF34")), Padding(std::size_t{2} << 20)});
    WriteFile(path, original);
    FaultLayer layer;
    EditorHarness h(layer);
    failFrom = std::size_t{1} << 20;
    const HRESULT hr = h.Open(path);
    failFrom = kNoFailure;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(layer.OpenHandles(), 0u);
    ASSERT_EQ(h.Open(path), S_OK);
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"\uFF34"));
    ASSERT_EQ(h.Close(), S_OK);
    EXPECT_EQ(layer.OpenHandles(), 0u);
    EXPECT_EQ(ReadFile(path), original);
}

} // namespace
} // namespace editortest
