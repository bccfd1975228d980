// An editor's account of a save that writes its file anew, read into a
// journal entry: the run trimmed to the bytes that differ; a run that is not
// inside the file is no account of a save; one too large for a journal, or
// none, leaves the save to be journalled by name only.
#include "pending_save_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "pending_save.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An editor whose next save writes the file anew and replaces the run it is given.
class RewritingEditor final : public IWMMetadataEditor, public IWMPendingSave {
public:
    WMED_FILE_IDENTITY identity{3, 4, 1000};
    WMED_PENDING_REWRITE rewrite{};
    HRESULT rewriteResult = S_OK;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IWMPendingSave) {
            *object = static_cast<IWMPendingSave*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Open(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Flush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPendingSave(WMED_FILE_IDENTITY*, DWORD* count) override {
        *count = 0;
        return WMED_E_UNSUPPORTED; // not in place
    }
    HRESULT STDMETHODCALLTYPE GetPendingSpan(DWORD, WMED_PENDING_SPAN*) override {
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetPendingRewrite(WMED_FILE_IDENTITY* id,
                                                WMED_PENDING_REWRITE* run) override {
        *id = identity;
        *run = rewrite;
        return rewriteResult;
    }
};

TEST(PendingSaveReader, ARewriteIsReadAsTheRunOfBytesThatDiffer) {
    RewritingEditor editor;
    const Bytes before = {1, 2, 3, 4, 5}, written = {1, 2, 9, 9, 9, 4, 5};
    editor.rewrite = {100, before.size(), written.size(), before.data(), written.data()};
    JournalEntry entry;
    ASSERT_EQ(ReadPendingSave(&editor, &entry), S_OK);
    EXPECT_TRUE(entry.rewritten);
    EXPECT_TRUE(entry.spans.empty());
    EXPECT_EQ(entry.identity, (FileIdentity{3, 4}));
    EXPECT_EQ(entry.size, 1000u);
    EXPECT_EQ(entry.replaced, (ReplacedRun{102, {3}, {9, 9, 9}}));
}

TEST(PendingSaveReader, ARunThatCannotBeJournalledIsNotRead) {
    // Uninitialised but for the ends: the reader looks at no more than it
    // trims, and copies nothing it does not keep.
    const std::size_t huge = kMostJournalledBytes + 1;
    std::unique_ptr<std::uint8_t[]> hugeBefore(new std::uint8_t[huge]);
    std::unique_ptr<std::uint8_t[]> hugeWritten(new std::uint8_t[huge]);
    hugeBefore[0] = 1;
    hugeWritten[0] = 2;
    hugeBefore[huge - 1] = 1;
    hugeWritten[huge - 1] = 2;
    const Bytes some = {1, 2, 3};
    const struct {
        const char* name;
        std::uint64_t fileSize;
        WMED_PENDING_REWRITE rewrite;
        HRESULT rewriteResult;
        HRESULT read;
    } cases[] = {
        {"past_the_end", 1000, {999, 2, 3, some.data(), some.data()}, S_OK, E_FAIL},
        {"offset_past_the_file", 1000, {1001, 0, 3, some.data(), some.data()}, S_OK, E_FAIL},
        {"too_large_for_a_journal", huge,
         {0, huge, huge, hugeBefore.get(), hugeWritten.get()}, S_OK, WMED_E_UNSUPPORTED},
        {"not_described", 1000, {}, WMED_E_UNSUPPORTED, WMED_E_UNSUPPORTED},
        {"identity_failed", 1000, {}, WMED_E_WRITE, WMED_E_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RewritingEditor editor;
        editor.identity.size = c.fileSize;
        editor.rewrite = c.rewrite;
        editor.rewriteResult = c.rewriteResult;
        JournalEntry entry;
        EXPECT_EQ(ReadPendingSave(&editor, &entry), c.read);
        EXPECT_FALSE(entry.rewritten);
        EXPECT_FALSE(entry.replaced);
    }
}

} // namespace
