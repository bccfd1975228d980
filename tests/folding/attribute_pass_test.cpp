// The pass against a scripted editor that logs every call, so the order of the
// editor operations and what is passed to them can be checked exactly.
#include "pass_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Keeps the low byte of each unit, which is enough for the ASCII paths and attribute names used
// here. The text must end with a NUL.
std::string Narrow(LPCWSTR text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

// The bytes of a text value as the editor stores them, by default with the two zero bytes of its
// NUL. The length counts that NUL: "A B" takes 8 bytes.
std::vector<BYTE> Utf16Value(const std::u16string& text, bool nul = true) {
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.data()),
                            reinterpret_cast<const BYTE*>(text.data() + text.size()));
    if (nul) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

struct Value {
    WMT_ATTR_DATATYPE type;
    std::vector<BYTE> bytes;
};

// One object plays both the editor and its header-information interface, with a map in place of a
// file. Calls append to one shared log, AddRef excepted, which is what lets a test compare the
// order across both interfaces. The flags choose which step fails. SetAttribute changes the map at
// once and Flush just logs, so whether a change was saved has to be judged from the log.
class ScriptedEditor : public IWMMetadataEditor, public IWMHeaderInfo3 {
public:
    std::map<std::string, Value> attributes;
    std::vector<std::string> log;
    // Open returns an error and leaves the editor closed, so later lookups give WMED_E_NO_FILE.
    bool openFails = false;
    bool giveHeaderInfo = true;
    // Makes a read into a buffer fail while the size query before it still succeeds.
    bool readsFail = false;
    bool open = false;
    // Starts at 1 for the test's own hold, so a balanced pass ends at 1 again.
    int references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        log.push_back("QueryInterface");
        // The cast matters: with two interface bases, the IWMHeaderInfo3 part has an address of
        // its own, and a plain this stored through void** would point at the wrong function table.
        if (giveHeaderInfo && IsEqualGUID(riid, IID_IWMHeaderInfo3)) {
            *object = static_cast<IWMHeaderInfo3*>(this);
            ++references;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Doesn't delete at zero, because the tests keep the editor on the stack.
    ULONG STDMETHODCALLTYPE Release() override {
        log.push_back("Release");
        return --references;
    }
    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
        log.push_back("Open " + Narrow(path));
        open = !openFails;
        return open ? S_OK : WMED_E_NOT_ASF;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        log.push_back("Close");
        open = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override {
        log.push_back("Flush");
        return S_OK;
    }
    // Answers in two steps, as the real interface does. A null value asks for the size alone; with
    // a buffer, *length gives its capacity on entry and the value's size on return. The type is
    // set only by the second step, so a caller learns that a value isn't text by reading it.
    HRESULT STDMETHODCALLTYPE GetAttributeByName(WORD* stream, LPCWSTR name,
                                                 WMT_ATTR_DATATYPE* type, BYTE* value,
                                                 WORD* length) override {
        const std::string key = Narrow(name);
        // Logged before any check, so that failed lookups show up in the log too.
        log.push_back(std::string(value ? "Read " : "Size ") + key + " stream " +
                      std::to_string(*stream));
        if (!open) return WMED_E_NO_FILE;
        auto found = attributes.find(key);
        if (found == attributes.end()) return WMED_E_NOT_FOUND;
        const Value& v = found->second;
        if (value) {
            if (readsFail) return WMED_E_CANNOT_READ;
            if (*length < v.bytes.size()) return WMED_E_BUFFER_TOO_SMALL;
            std::memcpy(value, v.bytes.data(), v.bytes.size());
            *type = v.type;
        }
        *length = static_cast<WORD>(v.bytes.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAttribute(WORD stream, LPCWSTR name, WMT_ATTR_DATATYPE type,
                                           const BYTE* value, WORD length) override {
        const std::string key = Narrow(name);
        log.push_back("Set " + key + " stream " + std::to_string(stream) + " type " +
                      std::to_string(type) + " length " + std::to_string(length));
        // Adds the attribute or replaces both its type and its bytes. This editor accepts any
        // value.
        attributes[key] = {type, std::vector<BYTE>(value, value + length)};
        return S_OK;
    }
};

// The log of a pass that finds all three attributes: each one is sized and then read before the
// next is looked at.
const std::vector<std::string> kReadAllThree = {
    "Size Title stream 0",          "Read Title stream 0",
    "Size WM/AlbumTitle stream 0",  "Read WM/AlbumTitle stream 0",
    "Size WM/AlbumArtist stream 0", "Read WM/AlbumArtist stream 0",
};

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// With nothing to fold, the exact log leaves no room for a Set or a Flush. The reference count
// shows that the header-information interface was given back.
TEST(ConvertFileTags, CleanFileIsReadAndNeverWritten) {
    ScriptedEditor editor;
    editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(u"Plain")};
    editor.attributes["WM/AlbumTitle"] = {WMT_TYPE_STRING, Utf16Value(u"Album")};
    editor.attributes["WM/AlbumArtist"] = {WMT_TYPE_STRING, Utf16Value(u"Artist")};
    ConvertFileTags(&editor, TEXT("a.wma"));
    EXPECT_EQ(editor.log, Concat({{"Open a.wma", "QueryInterface"}, kReadAllThree,
                                  {"Release", "Close"}}));
    EXPECT_EQ(editor.references, 1);
}

// WM/AlbumTitle is absent, so its size query is not followed by a read. The artist is a full-width
// A, an ideographic space and a B, and folds to "A B": 3 units and the NUL make the logged length
// of 8. Type 1 is WMT_TYPE_STRING. The interface is released before the Flush.
TEST(ConvertFileTags, OnlyTheChangedValueIsWrittenThenOneFlush) {
    ScriptedEditor editor;
    editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(u"Plain")};
    editor.attributes["WM/AlbumArtist"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF21\u3000B")};
    ConvertFileTags(&editor, TEXT("a.wma"));
    EXPECT_EQ(editor.log,
              Concat({{"Open a.wma", "QueryInterface", "Size Title stream 0", "Read Title stream 0",
                       "Size WM/AlbumTitle stream 0", "Size WM/AlbumArtist stream 0",
                       "Read WM/AlbumArtist stream 0", "Set WM/AlbumArtist stream 0 type 1 length 8",
                       "Release", "Flush", "Close"}}));
    EXPECT_EQ(editor.attributes["WM/AlbumArtist"].bytes, Utf16Value(u"A B"));
}

TEST(ConvertFileTags, AllThreeFoldedWithOneFlush) {
    ScriptedEditor editor;
    editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF34")};
    editor.attributes["WM/AlbumTitle"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF41")};
    editor.attributes["WM/AlbumArtist"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF42")};
    ConvertFileTags(&editor, TEXT("x"));
    int sets = 0, flushes = 0;
    for (auto& line : editor.log) {
        // rfind with position 0 tests for a prefix, and the bool adds 0 or 1 to the count.
        sets += line.rfind("Set ", 0) == 0;
        flushes += line == "Flush";
    }
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(editor.log.back(), "Close");
    EXPECT_EQ(editor.attributes["Title"].bytes, Utf16Value(u"T"));
}

// Values that are read but must not be written back.
TEST(ConvertFileTags, ValuesThatAreNotWritten) {
    struct Case {
        const char* what;
        Value title;
    };
    // The first two are text that folding leaves as it is: there is nothing in it to fold, or it
    // holds full-width tildes, which are kept. The other two hold bytes that would fold if they
    // were text, so it must be the type that protects them.
    const std::vector<Case> cases = {
        {"title of only its NUL", {WMT_TYPE_STRING, Utf16Value(u"")}},
        {"full-width tildes", {WMT_TYPE_STRING, Utf16Value(u"\uFF5E\uFF5E")}},
        {"byte array holding full-width units", {WMT_TYPE_BINARY, Utf16Value(u"\uFF21\uFF22")}},
        {"DWORD whose bytes look like U+3000", {WMT_TYPE_DWORD, {0x00, 0x30, 0x00, 0x30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEditor editor;
        editor.attributes["Title"] = c.title;
        ConvertFileTags(&editor, TEXT("f"));
        for (auto& line : editor.log) {
            EXPECT_NE(line.rfind("Set ", 0), 0u) << line;
            EXPECT_NE(line, "Flush");
        }
        EXPECT_EQ(editor.attributes["Title"].bytes, c.title.bytes);
        // The title must have been read. Otherwise the checks above would also pass for a pass
        // that skipped it.
        EXPECT_NE(std::find(editor.log.begin(), editor.log.end(), "Read Title stream 0"),
                  editor.log.end());
    }
}

// Finds the edge of the pass's buffer from both sides. 1024 characters and a NUL take 2050 bytes
// and are given up after the size query, while 1023 and a NUL take 2048 and are read and folded.
// The title that is too long stays unfolded rather than being cut.
TEST(ConvertFileTags, ValueLargerThanTheBufferIsNotRead) {
    ScriptedEditor editor;
    editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(std::u16string(1024, u'\uFF21'))};
    ASSERT_EQ(editor.attributes["Title"].bytes.size(), 2050u);
    editor.attributes["WM/AlbumTitle"] = {WMT_TYPE_STRING,
                                          Utf16Value(std::u16string(1023, u'\uFF21'))};
    ConvertFileTags(&editor, TEXT("f"));
    EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "Read Title stream 0"), 0);
    EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "Read WM/AlbumTitle stream 0"), 1);
    EXPECT_EQ(editor.attributes["Title"].bytes, Utf16Value(std::u16string(1024, u'\uFF21')));
    EXPECT_EQ(editor.attributes["WM/AlbumTitle"].bytes, Utf16Value(std::u16string(1023, u'A')));
}

TEST(ConvertFileTags, FailuresStillEndWithClose) {
    {
        SCOPED_TRACE("the file does not open");
        ScriptedEditor editor;
        editor.openFails = true;
        editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF21")};
        ConvertFileTags(&editor, TEXT("f"));
        // A failed Open does not end the pass early: it still asks for the interface and for all
        // three sizes, gets an error for each, and then releases and closes.
        EXPECT_EQ(editor.log, Concat({{"Open f", "QueryInterface", "Size Title stream 0",
                                       "Size WM/AlbumTitle stream 0",
                                       "Size WM/AlbumArtist stream 0", "Release", "Close"}}));
    }
    {
        SCOPED_TRACE("no header-information interface");
        ScriptedEditor editor;
        editor.giveHeaderInfo = false;
        editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF21")};
        ConvertFileTags(&editor, TEXT("f"));
        // No Release here, because the failed QueryInterface handed out no reference to give back.
        EXPECT_EQ(editor.log, (std::vector<std::string>{"Open f", "QueryInterface", "Close"}));
    }
    {
        SCOPED_TRACE("reads fail after the size query");
        ScriptedEditor editor;
        editor.readsFail = true;
        editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF21")};
        ConvertFileTags(&editor, TEXT("f"));
        // A value that could not be read counts as unchanged, so there is nothing to flush.
        EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "Flush"), 0);
        EXPECT_EQ(editor.log.back(), "Close");
    }
}

// A preview sets a folded value in the editor's copy, so that the editor can
// refuse it as a write would, and never flushes; only the folded one is set.
TEST(RunAttributePass, PreviewSetsInTheEditorsCopyAndNeverFlushes) {
    ScriptedEditor editor;
    editor.attributes["Title"] = {WMT_TYPE_STRING, Utf16Value(u"\uFF21\uFF22")};
    editor.attributes["WM/AlbumTitle"] = {WMT_TYPE_STRING, Utf16Value(u"ok")};
    // A binary value is reported as NotText, whatever its bytes are.
    editor.attributes["WM/AlbumArtist"] = {WMT_TYPE_BINARY, {1, 2}};
    PassReport report;
    RunAttributePass(&editor, TEXT("f"), PassMode::Preview, &report);
    int sets = 0;
    for (auto& line : editor.log) {
        if (line.rfind("Set ", 0) == 0) {
            ++sets;
            EXPECT_EQ(line.rfind("Set Title", 0), 0u) << line;
        }
        EXPECT_NE(line, "Flush");
    }
    EXPECT_EQ(sets, 1);
    // changed tells that a value was folded, and flushed that it was saved. A preview therefore
    // sets the first without the second.
    EXPECT_TRUE(report.changed);
    EXPECT_FALSE(report.flushed);
    EXPECT_EQ(report.attributes[0].outcome, AttributeOutcome::Folded);
    // The length is in bytes and includes the NUL: two characters and the NUL make 6.
    EXPECT_EQ(report.attributes[0].length, 6);
    EXPECT_EQ(std::u16string(report.attributes[0].before), u"\uFF21\uFF22");
    EXPECT_EQ(std::u16string(report.attributes[0].after), u"AB");
    EXPECT_EQ(report.attributes[1].outcome, AttributeOutcome::Clean);
    EXPECT_EQ(report.attributes[2].outcome, AttributeOutcome::NotText);
}

// The album title is a lone ideographic space. Folding it counts as a change like any other, so
// write mode flushes. The title is missing, and its slot in the report says Absent while the album
// title keeps index 1.
TEST(RunAttributePass, WriteModeReportsTheFlush) {
    ScriptedEditor editor;
    editor.attributes["WM/AlbumTitle"] = {WMT_TYPE_STRING, Utf16Value(u"\u3000")};
    PassReport report;
    RunAttributePass(&editor, TEXT("f"), PassMode::Write, &report);
    EXPECT_EQ(report.openResult, S_OK);
    EXPECT_EQ(report.attributes[0].outcome, AttributeOutcome::Absent);
    EXPECT_EQ(report.attributes[1].outcome, AttributeOutcome::Folded);
    EXPECT_TRUE(report.flushed);
    EXPECT_EQ(report.flushResult, S_OK);
}

} // namespace
