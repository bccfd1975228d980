// From the pass's report to what the user is told, and what counts as failed.
#include "file_outcome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "output_lines.h"

namespace {

// One row of the table: the report fields to set and the item's origin, then the outcome and
// reason that ClassifyPass has to give for them. The rows fill it by position, so a field added or
// moved here shifts the meaning of each row.
struct OutcomeCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // has to be unique there and hold nothing but letters, digits and underscores.
    const char* name;
    HRESULT openResult;
    ItemOrigin origin;
    bool changed;
    bool flushed;
    HRESULT flushResult;
    // Reaches the report only in rows with changed set, since it belongs to the one tag that the
    // test marks as folded.
    HRESULT writeResult;
    FileOutcome outcome;
    // Null means that ClassifyPass has to return a null reason; an empty string would not pass.
    const char* reason;
};

// Shown in the names of the tests.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class ClassifyTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(ClassifyTest, Classifies) {
    const OutcomeCase& c = GetParam();
    // The report carries fixed before and after buffers for its attributes, so it lives on the
    // heap rather than on the test's stack.
    auto report = std::make_unique<PassReport>();
    // Zero bytes read as S_OK and false, so a test sets only the fields it is about. The "clean"
    // row also relies on a zeroed attribute outcome not counting as a tag left. PassReport has to
    // stay plain data for this to work.
    std::memset(report.get(), 0, sizeof *report);
    report->openResult = c.openResult;
    // Set even in rows where opening fails, so that openResult alone decides there. Left false,
    // the "clean" row would fail as "cannot be read", the case NoHeaderInformationIsAFailure
    // covers.
    report->hadHeaderInfo = true;
    report->changed = c.changed;
    report->flushed = c.flushed;
    report->flushResult = c.flushResult;
    // A changed file needs a folded tag to match. Its write result is kept apart from the flush
    // result: in "write_refused" the flush gives S_OK, yet the refused tag alone makes the file
    // Failed.
    if (c.changed) {
        report->attributes[1].outcome = AttributeOutcome::Folded;
        report->attributes[1].writeResult = c.writeResult;
    }
    const Classification result = ClassifyPass(*report, c.origin);
    EXPECT_EQ(result.outcome, c.outcome);
    if (c.reason)
        EXPECT_STREQ(result.reason, c.reason);
    else
        EXPECT_EQ(result.reason, nullptr);
}

constexpr auto Named = ItemOrigin::Named;
constexpr auto Found = ItemOrigin::Found;

// The origin matters for content that is not media or is damaged: a named file fails, a found one
// is passed over with the same reason. A file that cannot be read fails even when found. A cause
// packed into the result adds its text after a colon, while the unlisted cause 0x7F falls back to
// plain "save failed". "preview" is changed but never flushed and still counts as Changed.
INSTANTIATE_TEST_SUITE_P(
    Reports, ClassifyTest,
    testing::Values(
        OutcomeCase{"clean", S_OK, Named, false, false, S_OK, S_OK, FileOutcome::Clean, nullptr},
        OutcomeCase{"saved", S_OK, Found, true, true, S_OK, S_OK, FileOutcome::Changed, nullptr},
        OutcomeCase{"preview", S_OK, Named, true, false, S_OK, S_OK, FileOutcome::Changed, nullptr},
        OutcomeCase{"named_not_media", WMED_E_NOT_ASF, Named, false, false, S_OK, S_OK,
                    FileOutcome::Failed, "not a media file"},
        OutcomeCase{"found_not_media", WMED_E_NOT_ASF, Found, false, false, S_OK, S_OK,
                    FileOutcome::PassedOver, "not a media file"},
        OutcomeCase{"named_damaged", WMED_E_DAMAGED, Named, false, false, S_OK, S_OK,
                    FileOutcome::Failed, "damaged header"},
        OutcomeCase{"found_damaged", WMED_E_DAMAGED, Found, false, false, S_OK, S_OK,
                    FileOutcome::PassedOver, "damaged header"},
        OutcomeCase{"found_too_large", WMED_E_LIMIT, Found, false, false, S_OK, S_OK,
                    FileOutcome::PassedOver, "header too large"},
        OutcomeCase{"found_unreadable", WMED_E_CANNOT_READ, Found, false, false, S_OK, S_OK,
                    FileOutcome::Failed, "cannot be read"},
        OutcomeCase{"named_folder_like", WMED_E_NOT_REGULAR_FILE, Named, false, false, S_OK, S_OK,
                    FileOutcome::Failed, "not a regular file"},
        OutcomeCase{"bad_path", WMED_E_BAD_PATH, Found, false, false, S_OK, S_OK,
                    FileOutcome::Failed, "cannot be read"},
        OutcomeCase{"unknown_open_failure", E_OUTOFMEMORY, Found, false, false, S_OK, S_OK,
                    FileOutcome::Failed, "cannot be read"},
        OutcomeCase{"save_failed", S_OK, Found, true, true, WMED_E_WRITE, S_OK,
                    FileOutcome::Failed, "save failed"},
        OutcomeCase{"changed_on_disk", S_OK, Found, true, true, WMED_E_CHANGED_ON_DISK, S_OK,
                    FileOutcome::Failed, "changed by another program while being saved"},
        OutcomeCase{"named_unreadable_denied",
                    WMED_WITH_CAUSE(WMED_E_CANNOT_READ, WMED_CAUSE_ACCESS_DENIED), Named, false,
                    false, S_OK, S_OK, FileOutcome::Failed, "cannot be read: permission denied"},
        OutcomeCase{"found_unreadable_in_use",
                    WMED_WITH_CAUSE(WMED_E_CANNOT_READ, WMED_CAUSE_IN_USE), Found, false, false,
                    S_OK, S_OK, FileOutcome::Failed, "cannot be read: in use by another program"},
        OutcomeCase{"save_denied", S_OK, Found, true, true,
                    WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_ACCESS_DENIED), S_OK,
                    FileOutcome::Failed, "save failed: permission denied"},
        OutcomeCase{"save_not_permitted", S_OK, Found, true, true,
                    WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_NOT_PERMITTED), S_OK,
                    FileOutcome::Failed, "save failed: operation not permitted"},
        OutcomeCase{"save_read_only", S_OK, Found, true, true,
                    WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_READ_ONLY), S_OK,
                    FileOutcome::Failed, "save failed: read-only file system"},
        OutcomeCase{"save_disk_full", S_OK, Found, true, true,
                    WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_DISK_FULL), S_OK,
                    FileOutcome::Failed, "save failed: disk full"},
        OutcomeCase{"save_device_error", S_OK, Found, true, true,
                    WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_DEVICE_ERROR), S_OK,
                    FileOutcome::Failed, "save failed: input/output error"},
        OutcomeCase{"save_unknown_cause", S_OK, Found, true, true,
                    WMED_WITH_CAUSE(WMED_E_WRITE, 0x7F), S_OK, FileOutcome::Failed, "save failed"},
        OutcomeCase{"save_out_of_memory", S_OK, Found, true, true, E_OUTOFMEMORY, S_OK,
                    FileOutcome::Failed, "save failed"},
        OutcomeCase{"write_refused", S_OK, Named, true, true, S_OK, WMED_E_BAD_VALUE,
                    FileOutcome::Failed, "save failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here openResult is S_OK from the zeroing, so the missing header information is what makes the
// file fail, and being merely found does not soften that to PassedOver. The name does not clash
// with the table's tests, which GoogleTest registers under Reports/ClassifyTest.
TEST(ClassifyTest, NoHeaderInformationIsAFailure) {
    auto report = std::make_unique<PassReport>();
    std::memset(report.get(), 0, sizeof *report);
    const Classification result = ClassifyPass(*report, ItemOrigin::Found);
    EXPECT_EQ(result.outcome, FileOutcome::Failed);
    EXPECT_STREQ(result.reason, "cannot be read");
}

// Each way the pass can leave a tag unfolded, with and without another tag folded.
struct LeftCase {
    const char* name;
    AttributeOutcome outcome;
    // The value's size in bytes. A WORD ends at 65535, so a TooLarge value with length 0 stands
    // for one whose size did not fit, and the line then says "over 65535 bytes".
    WORD length;
    WMT_ATTR_DATATYPE type;
    // Turns the expected outcome from Left into Changed: a file with one tag folded and another
    // left counts as changed, but its line still names the tag that was left.
    bool otherFolded;
    FileOutcome file;
    // The whole line expected from LeftLine, or an empty string where no tag was left.
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LeftCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LeftCase& c, std::ostream* out) { *out << c.name; }

class LeftTest : public testing::TestWithParam<LeftCase> {};

TEST_P(LeftTest, IsNeverCleanAndSaysWhy) {
    const LeftCase& c = GetParam();
    auto report = std::make_unique<PassReport>();
    std::memset(report.get(), 0, sizeof *report);
    report->hadHeaderInfo = true;
    // Index 0 is the attribute that the lines call Title.
    report->attributes[0].outcome = c.outcome;
    report->attributes[0].length = c.length;
    report->attributes[0].type = c.type;
    // The second tag sits at index 2, away from the one under test. Its writeResult stays S_OK and
    // flushed stays false, so the report looks like a preview that would change the file.
    if (c.otherFolded) {
        report->changed = true;
        report->attributes[2].outcome = AttributeOutcome::Folded;
    }
    EXPECT_EQ(ClassifyPass(*report, ItemOrigin::Found).outcome, c.file);
    EXPECT_EQ(LeftLine("d/a.wma", *report), c.line);
}

// The type is named only for values that are not text; a value too long gives its size instead.
// The last two rows are the counterpart: an absent or clean tag is not "left", so the line is
// empty and the file is Clean, or Changed if the other tag was folded.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, LeftTest,
    testing::Values(
        LeftCase{"too_long", AttributeOutcome::TooLarge, 4098, WMT_TYPE_STRING, false,
                 FileOutcome::Left,
                 "tarnwick-fold: d/a.wma: left as it is: Title, value too long (4098 bytes)"},
        LeftCase{"over_a_word", AttributeOutcome::TooLarge, 0, WMT_TYPE_STRING, true,
                 FileOutcome::Changed,
                 "tarnwick-fold: d/a.wma: left as it is: Title, value too long (over 65535 bytes)"},
        LeftCase{"byte_array", AttributeOutcome::NotText, 12, WMT_TYPE_BINARY, true,
                 FileOutcome::Changed,
                 "tarnwick-fold: d/a.wma: left as it is: Title, not text (byte array)"},
        LeftCase{"dword", AttributeOutcome::NotText, 4, WMT_TYPE_DWORD, false, FileOutcome::Left,
                 "tarnwick-fold: d/a.wma: left as it is: Title, not text (DWORD)"},
        LeftCase{"unreadable", AttributeOutcome::ReadFailed, 0, WMT_TYPE_STRING, false,
                 FileOutcome::Left, "tarnwick-fold: d/a.wma: left as it is: Title, could not be read"},
        LeftCase{"absent", AttributeOutcome::Absent, 0, WMT_TYPE_STRING, false, FileOutcome::Clean,
                 ""},
        LeftCase{"clean", AttributeOutcome::Clean, 4, WMT_TYPE_STRING, true, FileOutcome::Changed,
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Index 1 keeps its zeroed outcome and must not appear; the two others are joined by "; " after a
// single mention of the path. LeftLine works from the attributes alone here, as hadHeaderInfo
// stays false.
TEST(LeftLineTest, NamesEveryTagLeftInTheirOrder) {
    auto report = std::make_unique<PassReport>();
    std::memset(report.get(), 0, sizeof *report);
    report->attributes[0].outcome = AttributeOutcome::NotText;
    report->attributes[0].type = WMT_TYPE_GUID;
    report->attributes[2].outcome = AttributeOutcome::TooLarge;
    report->attributes[2].length = 5000;
    EXPECT_EQ(LeftLine("p", *report),
              "tarnwick-fold: p: left as it is: Title, not text (GUID); "
              "WM/AlbumArtist, value too long (5000 bytes)");
}

// Copies the text with its closing NUL, counting two bytes for each unit: u"X" takes (1 + 1) * 2 =
// 4 bytes. The text may therefore have at most kValueBufferUnits - 1 units.
void SetText(WCHAR (&target)[kValueBufferUnits], const std::u16string& text) {
    std::memcpy(target, text.data(), (text.size() + 1) * 2);
}

// The change line as the run makes it: the path, then the changes.
std::string ChangeLine(const std::string& displayPath, const PassReport& report) {
    std::string line = displayPath;
    AppendChanges(line, report);
    return line;
}

TEST(ChangeLineTest, ListsOnlyWhatWasWrittenAndKeepsToOneLine) {
    auto report = std::make_unique<PassReport>();
    std::memset(report.get(), 0, sizeof *report);
    // Title: folded, with a tab, a newline and a lone surrogate in it.
    const std::u16string before = u"\uFF21\t\uFF22\n\xD800\u3000";
    const std::u16string after = u"A\tB\n\xD800 ";
    report->attributes[0].outcome = AttributeOutcome::Folded;
    // The length is in bytes and includes the NUL: six units give (6 + 1) * 2 = 14. It serves for
    // both buffers, so before and after have the same number of units.
    report->attributes[0].length = static_cast<WORD>((before.size() + 1) * 2);
    SetText(report->attributes[0].before, before);
    SetText(report->attributes[0].after, after);
    // Album title: clean. Album artist: folded, but its write was refused.
    report->attributes[1].outcome = AttributeOutcome::Clean;
    report->attributes[2].outcome = AttributeOutcome::Folded;
    report->attributes[2].length = 4;
    SetText(report->attributes[2].before, u"\uFF38");
    SetText(report->attributes[2].after, u"X");
    // A folded tag whose write was refused never reached the file, so the expected line has no
    // WM/AlbumArtist part.
    report->attributes[2].writeResult = WMED_E_BAD_VALUE;

    // The real tab separates the path from the changes, while a tab or newline inside a value
    // comes out as a backslash and a letter, which keeps the output on one line. The lone
    // surrogate has no UTF-8 form and becomes U+FFFD on both sides of the arrow.
    EXPECT_EQ(ChangeLine("dir/a.wma", *report),
              "dir/a.wma\tTitle: \xEF\xBC\xA1\\t\xEF\xBC\xA2\\n\xEF\xBF\xBD\xE3\x80\x80"
              " \xE2\x86\x92 A\\tB\\n\xEF\xBF\xBD ");
}

TEST(ChangeLineTest, StopsAtTheValuesLengthWithoutANul) {
    auto report = std::make_unique<PassReport>();
    std::memset(report.get(), 0, sizeof *report);
    report->attributes[2].outcome = AttributeOutcome::Folded;
    report->attributes[2].length = 4; // two units, no NUL among them
    // The third unit and the NUL lie beyond the four bytes of the length, so code that read up to
    // the NUL would print three letters instead of two.
    SetText(report->attributes[2].before, u"\uFF41\uFF42\uFF43");
    SetText(report->attributes[2].after, u"abc");
    EXPECT_EQ(ChangeLine("p", *report),
              "p\tWM/AlbumArtist: \xEF\xBD\x81\xEF\xBD\x82 \xE2\x86\x92 ab");
}

TEST(SummaryLineTest, IsAPartitionOfTheScannedFilesAndSaysWouldChangeInAPreview) {
    // Two files with tags left: one of them also changed (a part of
    // "changed"), the other did not (a part of its own).
    const Tally tally{3, 4, 2, 1, 1, 1};
    // 3 changed + 4 clean + 1 unchanged with tags left + 2 passed over + 1 failed = 11. The
    // changed file with tags left is already among the 3; adding it again would give 12.
    EXPECT_EQ(tally.Scanned(), 11u);
    EXPECT_EQ(SummaryLine(tally, false),
              "tarnwick-fold: scanned 11, changed 3 (1 of them with tags left), already clean 4, "
              "unchanged with tags left 1, passed over 2, failed 1");
    EXPECT_EQ(SummaryLine(tally, true),
              "tarnwick-fold: scanned 11, would change 3 (1 of them with tags left), already clean "
              "4, unchanged with tags left 1, passed over 2, failed 1");
    // The third argument marks a run that was stopped; it puts "interrupted; " before the counts
    // and leaves them as they are.
    EXPECT_EQ(SummaryLine(tally, false, true),
              "tarnwick-fold: interrupted; scanned 11, changed 3 (1 of them with tags left), "
              "already clean 4, unchanged with tags left 1, passed over 2, failed 1");
}

TEST(ProgressLineTest, DoneAgainstFoundAndARateOnlyAfterHalfASecond) {
    struct Case {
        std::size_t done, found;
        // While this is false the total may still grow, so the line adds "(found so far)".
        bool walkDone;
        double seconds;
        const char* line;
    };
    // The rate is files done divided by seconds: 500 / 0.5 = 1000 and 3000 / 2.0 = 1500. The rows
    // at 0.499 and 0.5 hold the limit from both sides, and the row with zero seconds shows no
    // rate, so nothing is divided by zero.
    for (const Case& c : {
             Case{1, 8, false, 0.001, "tarnwick-fold: 1/8 files (found so far)"},
             Case{5, 200, true, 0.499, "tarnwick-fold: 5/200 files"},
             Case{500, 800, false, 0.5, "tarnwick-fold: 500/800 files (found so far), 1000 files/s"},
             Case{3000, 3000, true, 2.0, "tarnwick-fold: 3000/3000 files, 1500 files/s"},
             Case{0, 0, false, 0.0, "tarnwick-fold: 0/0 files (found so far)"},
         })
        EXPECT_EQ(ProgressLine(c.done, c.found, c.walkDone, c.seconds), c.line) << c.line;
}

} // namespace
