// The batch that OK runs, against a recording editor that stands in for
// WMCreateEditor: one editor per batch, every entry in list order, nothing
// opened when the editor cannot be made or an entry does not fit a path buffer.
#include <windows.h>

#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "metadata_editor.h"

namespace {

// Every editor opens nothing: Open fails, as for a file that is not there,
// and the pass goes on to Close.
struct RecordingEditor : IWMMetadataEditor {
    std::vector<std::u16string> opened;
    int references = 1;
    int closes = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
        opened.emplace_back(path);
        return WMED_E_CANNOT_READ;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        ++closes;
        return WMED_E_NO_FILE;
    }
    HRESULT STDMETHODCALLTYPE Flush() override { return WMED_E_NO_FILE; }
};

RecordingEditor g_editor;
int g_creations = 0;
HRESULT g_creationResult = S_OK;
bool g_giveNull = false;

} // namespace

HRESULT WMCreateEditor(IWMMetadataEditor** editor) {
    ++g_creations;
    *editor = g_giveNull || FAILED(g_creationResult) ? nullptr : &g_editor;
    return g_creationResult;
}

namespace {

struct Case {
    const char* what;
    std::vector<std::u16string> entries;
    HRESULT creation = S_OK;
    bool nullEditor = false;
    std::vector<std::u16string> opened;
};

TEST(Batch, OneEditorEveryEntryInListOrder) {
    const std::u16string fits(259, u'f'), tooLong(260, u't');
    const Case cases[] = {
        {"empty list: the editor is made, nothing opened", {}, S_OK, false, {}},
        {"in list order, a duplicate twice", {u"/m/b.wma", u"/m/a.wma", u"/m/b.wma"}, S_OK, false,
         {u"/m/b.wma", u"/m/a.wma", u"/m/b.wma"}},
        {"an empty entry is passed to the pass like any other", {u""}, S_OK, false, {u""}},
        {"259 units fit; 260 do not, and the batch goes on", {fits, tooLong, u"/m/next.wma"},
         S_OK, false, {fits, u"/m/next.wma"}},
        {"no editor: no pass", {u"/m/a.wma"}, E_OUTOFMEMORY, false, {}},
        {"success without an editor: no pass", {u"/m/a.wma"}, S_OK, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_editor.opened.clear();
        g_editor.references = 1;
        g_editor.closes = 0;
        g_creations = 0;
        g_creationResult = c.creation;
        g_giveNull = c.nullEditor;

        const INT_PTR result = RunDialog(nullptr, [&](DialogWindow* dialog) {
            for (const std::u16string& entry : c.entries) AddEntry(dialog, entry);
            dialog->findChild<QPushButton*>()->click();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(g_creations, 1);
        EXPECT_EQ(g_editor.opened, c.opened);
        EXPECT_EQ(g_editor.closes, static_cast<int>(c.opened.size()));
        const bool made = SUCCEEDED(c.creation) && !c.nullEditor;
        EXPECT_EQ(g_editor.references, made ? 0 : 1); // released once at the end
    }
}

} // namespace
