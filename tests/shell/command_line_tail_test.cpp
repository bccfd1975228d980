// The Linux start-up's arguments-to-tail mapping, as one table, with the entry
// that the tail then gives.
#include "command_line_entry.h"
#include "command_line_tail.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* what;
    std::vector<std::string> arguments; // UTF-8 bytes, as argv has them
    std::u16string tail;
    std::optional<std::u16string> entry;
};

TEST(MakeCommandLineTail, Table) {
    // Replacing the first letter with a slash keeps the length: 1 + 258 is 259 units, 1 + 259 is
    // 260.
    const std::string long259(259, 'a'), long260(260, 'a');
    // One argument passes through as it is unless it is empty or starts with a blank, a tab or a
    // quotation mark; then it is put in marks. Several arguments are joined by blanks without
    // added marks, so an empty one and " b.wma" give two leading blanks, which are skipped. In the
    // row with "a.wma" in marks and b.wma, the entry loses the first mark and the last unit, which
    // leaves b.wm at its end.
    const Case cases[] = {
        {"no argument: empty tail", {}, u"", std::nullopt},
        {"plain path", {"/music/a.wma"}, u"/music/a.wma", u"/music/a.wma"},
        {"blanks inside", {"/music/a b.wma"}, u"/music/a b.wma", u"/music/a b.wma"},
        {"Japanese", {"/音楽/日本語　の曲.wma"}, u"/音楽/日本語　の曲.wma",
         u"/音楽/日本語　の曲.wma"},
        {"trailing blanks stay", {"/music/a.wma  "}, u"/music/a.wma  ", u"/music/a.wma  "},
        {"leading quotation mark: quoted", {"\"odd.wma"}, u"\"\"odd.wma\"", u"\"odd.wma"},
        {"leading blank: quoted", {" lead.wma"}, u"\" lead.wma\"", u" lead.wma"},
        {"leading tab: quoted", {"\tx.wma"}, u"\"\tx.wma\"", u"\tx.wma"},
        {"empty argument: an empty entry", {""}, u"\"\"", u""},
        {"a byte that is not UTF-8: a lone surrogate", {"/m/\xff.wma"}, u"/m/\xdcff.wma",
         u"/m/\xdcff.wma"},
        {"outside the BMP: a surrogate pair", {"/m/\xf0\x9f\x8e\xb5.wma"},
         u"/m/\U0001F3B5.wma", u"/m/\U0001F3B5.wma"},
        {"259 units: listed", {"/" + long259.substr(1)}, u"/" + std::u16string(258, u'a'),
         u"/" + std::u16string(258, u'a')},
        {"260 units: no entry", {"/" + long260.substr(1)}, u"/" + std::u16string(259, u'a'),
         std::nullopt},
        {"two arguments: one tail, one entry naming no file", {"/m/a.wma", "/m/b.wma"},
         u"/m/a.wma /m/b.wma", u"/m/a.wma /m/b.wma"},
        {"two arguments, the first quoted-looking", {"\"a.wma\"", "b.wma"},
         u"\"a.wma\" b.wma", u"a.wma\" b.wm"},
        {"blank-led arguments: leading blanks skipped", {"", " b.wma"}, u"b.wma", u"b.wma"},
        {"blank arguments only: empty tail", {"", ""}, u"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const char*> argv;
        // The pointers borrow from the table's strings, which outlive this pass. No program name
        // is put in front, so the empty row passes a count of 0.
        for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
        const std::u16string tail =
            MakeCommandLineTail(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(tail, c.tail);

        WCHAR copy[MAX_PATH];
        // Works on the tail just made, not on the expected one, so the two functions are checked
        // as a chain. Both tail and copy must outlive entry, which may point into either.
        const LPCWSTR entry = DeriveCommandLineEntry(tail.c_str(), copy);
        if (c.entry) {
            // Stops the test before a null entry could be turned into a string.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::u16string(entry), *c.entry);
        } else {
            EXPECT_EQ(entry, nullptr);
        }
    }
}

} // namespace
