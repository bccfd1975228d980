// The command-line entry from the tail, as one table.
#include "command_line_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::u16string Repeat(char16_t unit, std::size_t count) { return std::u16string(count, unit); }

struct Case {
    const char* what;
    std::u16string tail;
    std::optional<std::u16string> entry; // nullopt: no entry
};

TEST(DeriveCommandLineEntry, Table) {
    // The limit comes from the MAX_PATH buffer of 260 units. A mark, 258 q's and a mark leave 259
    // units after the first mark; with the NUL they just fill it, and dropping the last unit gives
    // 258. One more q and there is no entry. Dropping the last unit whatever it is also explains
    // why the unclosed C:\open.wma loses its final a.
    const Case cases[] = {
        {"empty tail", u"", std::nullopt},
        {"quoted path", u"\"C:\\Music\\a b.wma\"", u"C:\\Music\\a b.wma"},
        {"unquoted path", u"C:\\Music\\a.wma", u"C:\\Music\\a.wma"},
        {"unquoted with blanks, trailing ones kept", u"C:\\My Music\\a b.wma  ",
         u"C:\\My Music\\a b.wma  "},
        {"unquoted Japanese", u"/曲/日本語　ファイル.wma", u"/曲/日本語　ファイル.wma"},
        {"a mark inside an unquoted tail stays", u"a\"b.wma", u"a\"b.wma"},
        {"two quoted paths: one entry, inner marks and blank kept", u"\"a.wma\" \"b.wma\"",
         u"a.wma\" \"b.wma"},
        {"unclosed mark: the last unit goes all the same", u"\"C:\\open.wma", u"C:\\open.wm"},
        {"a lone mark: an empty entry", u"\"", u""},
        {"two marks: an empty entry", u"\"\"", u""},
        {"quoted, 259 units after the mark: fits", u"\"" + Repeat(u'q', 258) + u"\"",
         Repeat(u'q', 258)},
        {"quoted, 260 units after the mark: no entry", u"\"" + Repeat(u'q', 259) + u"\"",
         std::nullopt},
        {"quoted, far too long: no entry", u"\"" + Repeat(u'q', 5000) + u"\"", std::nullopt},
        {"unquoted, 259 units: the tail", Repeat(u'u', 259), Repeat(u'u', 259)},
        {"unquoted, 260 units: no entry", Repeat(u'u', 260), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives as long as the checks below, since a quoted tail's entry points into it.
        WCHAR copy[MAX_PATH];
        const LPCWSTR entry = DeriveCommandLineEntry(c.tail.c_str(), copy);
        if (!c.entry) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        // An ASSERT, as building a string from a null pointer is undefined. It leaves the whole
        // test, so later rows do not run.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::u16string(entry), *c.entry);
        // The quoted form is wWinMain's copy; the unquoted form is the tail itself.
        EXPECT_EQ(entry, c.tail[0] == u'"' ? copy : c.tail.c_str());
    }
}

} // namespace
