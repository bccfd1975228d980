// The command line: what each form means, and what is bad usage.
#include "options.h"

#include "copy_selection.h"
#include "path_list.h"

#include <gtest/gtest.h>

namespace {

// One command line and what it must give. For bad usage only the arguments and errorPart are
// looked at, so the other expected values in such a row check nothing. The name ends up in the
// name of the test, so it must be unique and made of letters, digits and underscores.
struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool ok;
    bool dryRun;
    bool quiet;
    // Zero means that no number was given. It can't be mistaken for a request, since -j 0 is
    // refused.
    unsigned jobs;
    std::vector<std::string> paths;
    const char* errorPart; // for bad usage
};

// Shown in the names of the tests.
void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

class OptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, Parses) {
    const OptionsCase& c = GetParam();
    std::vector<Argument> arguments;
    // An Argument holds two texts. The tests give the same one for both, so a failure here can't
    // come from the two being different.
    for (const std::string& text : c.arguments) arguments.push_back({text, text});
    Options options;
    std::string error;
    // A wrong verdict ends the test at once, as the options would then say nothing about the
    // values checked below.
    ASSERT_EQ(ParseOptions(arguments, &options, &error), c.ok) << error;
    if (!c.ok) {
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(options.dryRun, c.dryRun);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.jobs, c.jobs);
    std::vector<std::string> paths;
    for (const auto& path : options.paths) paths.push_back(path.string());
    EXPECT_EQ(paths, c.paths);
}

// Where a flag and a value meet, the rows fix who takes what: in -nj 2 the n is a flag and j takes
// the next argument, while in -nx the error names only the unknown letter, as '-x'. A number must
// be the whole text, so 4x is refused, and 1025 is over the limit. After a double dash, -n and
// --jobs are paths.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsTest,
    testing::Values(
        OptionsCase{"paths_only", {"a.wma", "lib"}, true, false, false, 0, {"a.wma", "lib"}, ""},
        OptionsCase{"long_flags", {"--dry-run", "--quiet", "x"}, true, true, true, 0, {"x"}, ""},
        OptionsCase{"short_flags_bundled", {"-nq", "x"}, true, true, true, 0, {"x"}, ""},
        OptionsCase{"jobs_separate", {"--jobs", "8", "x"}, true, false, false, 8, {"x"}, ""},
        OptionsCase{"jobs_equals", {"--jobs=3", "x"}, true, false, false, 3, {"x"}, ""},
        OptionsCase{"j_attached", {"-j4", "x"}, true, false, false, 4, {"x"}, ""},
        OptionsCase{"j_after_flag", {"-nj", "2", "x"}, true, true, false, 2, {"x"}, ""},
        OptionsCase{"options_after_paths", {"x", "-n"}, true, true, false, 0, {"x"}, ""},
        OptionsCase{"double_dash", {"--", "-n", "--jobs"}, true, false, false, 0, {"-n", "--jobs"}, ""},
        OptionsCase{"lone_dash_is_a_path", {"-"}, true, false, false, 0, {"-"}, ""},
        OptionsCase{"no_path", {"-n"}, false, false, false, 0, {}, "no file or folder"},
        OptionsCase{"nothing", {}, false, false, false, 0, {}, "no file or folder"},
        OptionsCase{"unknown_long", {"--force", "x"}, false, false, false, 0, {}, "'--force'"},
        OptionsCase{"unknown_short", {"-nx", "x"}, false, false, false, 0, {}, "'-x'"},
        OptionsCase{"flag_with_value", {"--quiet=yes", "x"}, false, false, false, 0, {}, "no value"},
        OptionsCase{"jobs_missing", {"x", "-j"}, false, false, false, 0, {}, "needs a number"},
        OptionsCase{"jobs_zero", {"-j", "0", "x"}, false, false, false, 0, {}, "'0'"},
        OptionsCase{"jobs_word", {"--jobs=many", "x"}, false, false, false, 0, {}, "'many'"},
        OptionsCase{"jobs_trailing", {"-j", "4x", "x"}, false, false, false, 0, {}, "'4x'"},
        OptionsCase{"jobs_negative", {"-j", "-1", "x"}, false, false, false, 0, {}, "'-1'"},
        OptionsCase{"jobs_too_many", {"-j", "1025", "x"}, false, false, false, 0, {}, "'1025'"},
        OptionsCase{"jobs_empty", {"--jobs=", "x"}, false, false, false, 0, {}, "''"}),
    [](const auto& info) { return std::string(info.param.name); });

// These flags are the exception to the rule that a command line without a path or a list of files
// is bad usage.
TEST(OptionsTest, HelpAndVersionNeedNoPath) {
    for (const char* flag : {"--help", "-h", "--version", "-V"}) {
        Options options;
        std::string error;
        EXPECT_TRUE(ParseOptions({{flag, flag}}, &options, &error)) << flag << ": " << error;
        // Either field will do: the test doesn't tell which flag sets which.
        EXPECT_TRUE(options.help || options.version) << flag;
    }
}

TEST(OptionsTest, TagsAndCopies) {
    // Every copy unless --first-copy; of it and --every-copy the last stands.
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        bool firstCopy;
        // In the order given, with the two spellings of the option mixed freely.
        std::vector<std::string> tags;
        const char* errorPart;
    } cases[] = {
        {{"x"}, true, false, {}, ""},
        {{"--every-copy", "x"}, true, false, {}, ""},
        {{"--first-copy", "x"}, true, true, {}, ""},
        {{"--first-copy", "--every-copy", "x"}, true, false, {}, ""},
        {{"--every-copy", "x", "--first-copy"}, true, true, {}, ""},
        {{"--tag", "Author", "--tag=WM/Composer", "x", "--first-copy"}, true, true,
         {"Author", "WM/Composer"}, ""},
        {{"--tag", "--", "x"}, true, false, {"--"}, ""}, // the name as it is
        {{"--tag=a=b", "x"}, true, false, {"a=b"}, ""},
        {{"x", "--tag"}, false, false, {}, "--tag needs a name"},
        {{"--tag=", "x"}, false, false, {}, "--tag needs a name"},
        {{"--every-copy=yes", "x"}, false, false, {}, "no value"},
        {{"--first-copy=yes", "x"}, false, false, {}, "no value"},
    };
    // The argument after --tag is taken whatever it looks like, so in --tag -- x the double dash
    // is a tag and x is still a path. With --tag=a=b only the first equals sign splits, which
    // leaves a=b as the name.
    for (const Case& c : cases) {
        std::vector<Argument> arguments;
        for (const std::string& text : c.arguments) arguments.push_back({text, text});
        Options options;
        std::string error;
        // A failure here leaves the whole test, so the cases after it don't run. The message
        // prints the first argument, so a case needs at least one.
        ASSERT_EQ(ParseOptions(arguments, &options, &error), c.ok) << c.arguments[0] << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.firstCopy, c.firstCopy);
        std::vector<std::string> tags;
        for (const auto& tag : options.tags) tags.push_back(tag.string());
        EXPECT_EQ(tags, c.tags);
    }
}

TEST(OptionsTest, CheckAndFilesFrom) {
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        bool check; // also a dry run
        const char* filesFrom; // null: none
        bool nul;
        // Counts only the paths on the command line: names that the list would bring are not among
        // them, so --files-from list alone gives 0 and is still good usage.
        std::size_t paths;
        const char* errorPart;
    } cases[] = {
        {{"--check", "x"}, true, true, nullptr, false, 1, ""},
        {{"--files-from", "list"}, true, false, "list", false, 0, ""},
        {{"--files-from=-", "-0", "x"}, true, false, "-", true, 1, ""},
        {{"--null", "--files-from", "-"}, true, false, "-", true, 0, ""},
        {{"-n0", "--files-from", "l"}, true, false, "l", true, 0, ""},
        {{"--files-from"}, false, false, nullptr, false, 0, "--files-from needs a file"},
        {{"--files-from="}, false, false, nullptr, false, 0, "--files-from needs a file"},
        {{"-0", "x"}, false, false, nullptr, false, 0, "-0 goes with --files-from"},
        {{"--check=1", "x"}, false, false, nullptr, false, 0, "no value"},
        {{"--check"}, false, false, nullptr, false, 0, "no file or folder"},
    };
    for (const Case& c : cases) {
        std::vector<Argument> arguments;
        for (const std::string& text : c.arguments) arguments.push_back({text, text});
        Options options;
        std::string error;
        ASSERT_EQ(ParseOptions(arguments, &options, &error), c.ok) << c.arguments[0] << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.check, c.check);
        // A check implies a dry run, but not the other way round: -n0 with a list is a dry run
        // without a check.
        EXPECT_TRUE(options.dryRun || !c.check);
        EXPECT_EQ(options.hasFilesFrom, c.filesFrom != nullptr);
        // Without the option the path is empty, and hasFilesFrom is what tells the two states
        // apart.
        EXPECT_EQ(options.filesFrom.string(), c.filesFrom ? c.filesFrom : "");
        EXPECT_EQ(options.nulSeparated, c.nul);
        EXPECT_EQ(options.paths.size(), c.paths);
    }
}

// An option given again without its value fails, whatever the first copy gave.
TEST(OptionsTest, ARepeatedOptionWithoutItsValueFails) {
    // In each row the first copy is complete and the last argument is the option alone. For x -j 2
    // -j the parser must not fall back on the 2 it already has.
    const std::vector<std::string> cases[] = {
        {"--journal=j", "x", "--journal"},
        {"--files-from=l", "--files-from"},
        {"--tag=a", "x", "--tag"},
        {"x", "-j", "2", "-j"},
    };
    for (const std::vector<std::string>& texts : cases) {
        std::vector<Argument> arguments;
        for (const std::string& text : texts) arguments.push_back({text, text});
        Options options;
        std::string error;
        EXPECT_FALSE(ParseOptions(arguments, &options, &error)) << texts[0];
        // The part common to the messages for a number, a name and a file.
        EXPECT_NE(error.find("needs a"), std::string::npos) << error;
    }
}

TEST(PathListTest, SplitsAtNewlinesOrNuls) {
    const auto split = [](std::string_view bytes, bool nul) {
        std::vector<std::filesystem::path> paths;
        SplitPathList(bytes, nul, &paths);
        std::vector<std::string> out;
        for (const auto& path : paths) out.push_back(path.string());
        return out;
    };
    using List = std::vector<std::string>;
    // The carriage return before a newline is dropped, empty lines give no path, and the last line
    // counts without a newline.
    EXPECT_EQ(split("a\nb c\r\n\n\nd", false), (List{"a", "b c", "d"}));
    // The length is given because the text would otherwise end at its first NUL; 9 takes in the
    // literal's own closing NUL. Newlines and carriage returns belong to the names here, and the
    // empty pieces between NULs are skipped.
    EXPECT_EQ(split(std::string_view("a\nb\0c\r\0\0", 9), true), (List{"a\nb", "c\r"}));
    EXPECT_EQ(split("", false), List{});
    // A line with nothing but a carriage return is empty too.
    EXPECT_EQ(split("\n\r\n", false), List{});
}

TEST(CopySelectionTest, MatchesExactlyOrIgnoringAsciiCase) {
    const auto units = [](const std::u16string& text) {
        // Copied by iterators, so NULs inside a name survive.
        return std::basic_string<WCHAR>(text.begin(), text.end());
    };
    // A name, and whether it matches when compared exactly and when case is ignored. For X, NUL,
    // Title neither reading helps: up to the first NUL it is X, and there is no leading NUL to
    // drop.
    struct Case {
        std::u16string name;
        bool exact;
        bool anyCase;
    } cases[] = {
        {u"Title", true, true},           {u"title", false, true},
        {u"WM/ALBUMARTIST", false, true}, {u"WM/Composer", true, true},
        {u"Author", false, false},        {u"Titl", false, false},
        {u"Tİtle", false, false}, // only ASCII letters fold
        // With a NUL inside: as ffprobe and TagLib show it (up to the first
        // NUL), or as mutagen does (without the leading NULs); never exactly.
        {std::u16string(u"WM/AlbumTitle\0X", 15), false, true},
        {std::u16string(u"\0title", 6), false, true},
        {std::u16string(u"\0\0WM/AlbumArtist", 16), false, true},
        {std::u16string(u"X\0Title", 7), false, false},
        {std::u16string(u"\0Title\0X", 9), false, false},
        {std::u16string(u"\0", 1), false, false},
    };
    CopySelection exact, anyCase;
    // The second argument of Make chooses whether case is ignored. Title is selected without being
    // asked for, so naming it must not add it twice.
    exact.Make({units(u"WM/Composer"), units(u"Title")}, false);
    // Two spellings of one name, and TITLE for the built-in Title: only the composer is new, which
    // makes 3 + 1 = 4.
    anyCase.Make({units(u"WM/Composer"), units(u"wm/composer"), units(u"TITLE")}, true);
    EXPECT_EQ(exact.names.size(), 4u);   // the three and the composer, once each
    EXPECT_EQ(anyCase.names.size(), 4u); // the same, whatever their case
    for (const Case& c : cases) {
        const auto name = units(c.name);
        // The size goes along with the pointer, as a NUL doesn't end these names.
        EXPECT_EQ(exact.Matches(name.data(), name.size()), c.exact);
        EXPECT_EQ(anyCase.Matches(name.data(), name.size()), c.anyCase);
    }
}

} // namespace
