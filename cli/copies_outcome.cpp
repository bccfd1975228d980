// The outcome and the lines of one file of the copies pass.
#include "copies_outcome.h"

#include "output_lines.h"

namespace {

// Turns the report of one copies pass into an outcome and into text for the user. ClassifyCopies
// goes from the failure to open down to the single writes, and the first condition that holds
// decides. The labels and the reasons both name a value through AppendName, which adds the words
// of PlaceName when HasCopies finds that name more than once in the report. The report is only
// read here, so it must be filled by the pass before these functions are called.
bool SameName(const WString& a, const WString& b) {
    return a.size() == b.size() && EqualIgnoringAsciiCase(a.data(), b.data(), a.size());
}

// True if the name stands more than once among the changes and the values left.
bool HasCopies(const CopyReport& report, const WString& name) {
    // The name asked about is itself in the report and counts as one, hence the test for more than
    // 1. A changed "Title" and a left "title" give 2, so both show their places; otherCopies does
    // not count.
    int seen = 0;
    for (const CopyChange& change : report.changes) seen += SameName(change.name, name);
    for (const CopyLeft& left : report.left) seen += SameName(left.name, name);
    return seen > 1;
}

void AppendName(std::string& out, const CopyReport& report, const WString& name,
                const WMED_VALUE_PLACE& place) {
    AppendShownValue(out, name.data(), name.size(), true); // a NUL inside shows as \x00
    if (HasCopies(report, name)) out += " (" + PlaceName(place) + ")";
}

// The units up to the last one that is not a NUL.
std::size_t UnitsBeforeTrailingNuls(const std::vector<WCHAR>& text) {
    // Only the NULs at the end go: the units A, 0, B, 0, 0 give 3, so a NUL inside still shows.
    std::size_t units = text.size();
    while (units > 0 && text[units - 1] == 0) --units;
    return units;
}

} // namespace

// copy and record count from 0 and are shown from 1; a first record is left unsaid, so copy 1 with
// record 0 in an MP4 item reads "item 2".
std::string PlaceName(const WMED_VALUE_PLACE& place) {
    if (place.object == WMED_IN_ID3V1_TAG) return "ID3v1 tag";
    if (place.object == WMED_IN_MP4_ITEM) {
        // "item 2, value 3": the second item of that type, its third data atom.
        std::string name = "item " + std::to_string(place.copy + 1u);
        if (place.record > 0) name += ", value " + std::to_string(place.record + 1u);
        return name;
    }
    if (place.object == WMED_IN_ID3_LATER_TAG) {
        std::string name = "later tag";
        if (place.copy > 0) {
            name += ' ';
            name += std::to_string(place.copy + 1u);
        }
        if (place.record > 0) {
            name += ", value ";
            name += std::to_string(place.record + 1u);
        }
        return name;
    }
    if (place.object == WMED_IN_ID3_FRAME) {
        // "frame 2, value 3": the second frame of that id, its third value.
        std::string name = "frame " + std::to_string(place.copy + 1u);
        if (place.record > 0) name += ", value " + std::to_string(place.record + 1u);
        return name;
    }
    // "field 3": the third field of the comment list.
    if (place.object == WMED_IN_VORBIS_COMMENT) return "field " + std::to_string(place.record + 1u);
    static const char* const kObjects[] = {"Content Description", "Extended Content Description",
                                           "Metadata", "Metadata Library"};
    // The object's number is the index here, so the table must keep the order of those constants,
    // and any kind without a row must have returned above.
    std::string name = kObjects[place.object];
    const auto add = [&name](const char* label, unsigned number) {
        name += label;
        name += std::to_string(number);
    };
    // The first copy of an object carries no number: copy 0 is "Metadata", copy 1 is "Metadata 2".
    if (place.copy > 0) add(" ", place.copy + 1u);
    if (place.object == WMED_IN_METADATA || place.object == WMED_IN_METADATA_LIBRARY)
        add(", stream ", place.stream);
    if (place.language != 0) add(", language ", place.language);
    return name;
}

Classification ClassifyCopies(const CopyReport& report, ItemOrigin origin) {
    if (FAILED(report.openResult)) return ClassifyOpenFailure(report.openResult, origin);
    if (!report.hadValues) return {FileOutcome::Failed, "cannot be read"};
    // With no change there was nothing to save, so protection and save results do not matter;
    // values left still keep the file from counting as clean.
    if (report.changes.empty())
        return {report.left.empty() ? FileOutcome::Clean : FileOutcome::Left, nullptr};
    if (report.protectedFile) return {FileOutcome::Left, "protected: left as it is"};
    // flushResult also holds a refusal by the gate, so a save that was never tried ends here too.
    if (report.flushed && FAILED(report.flushResult))
        return {FileOutcome::Failed, SaveFailureReason(report.flushResult)};
    // A value can fail to be set although the flush succeeded. In a preview, which never flushes,
    // this is the check that finds a failed write.
    for (const CopyChange& change : report.changes)
        if (FAILED(change.writeResult)) return {FileOutcome::Failed, "save failed"};
    return {FileOutcome::Changed, nullptr};
}

void CopyChangeLabels(const CopyReport& report, std::vector<ChangeLabel>* labels) {
    labels->clear();
    for (const CopyChange& change : report.changes) {
        ChangeLabel& label = labels->emplace_back();
        AppendName(label.name, report, change.name, change.place);
        AppendShownValue(label.before, change.before.data(), UnitsBeforeTrailingNuls(change.before),
                         true);
        AppendShownValue(label.after, change.after.data(), UnitsBeforeTrailingNuls(change.after),
                         true);
    }
}

void AppendCopyChanges(std::string& line, const CopyReport& report) {
    std::vector<ChangeLabel> labels;
    CopyChangeLabels(report, &labels);
    AppendLabels(line, labels);
}

std::string CopiesLeftReasons(const CopyReport& report) {
    std::string reasons;
    for (const CopyLeft& left : report.left) {
        reasons += reasons.empty() ? "left as it is: " : "; ";
        AppendName(reasons, report, left.name, left.place);
        reasons += ", ";
        // A leftBy other than S_OK is the editor's own answer and goes first, because `why` then
        // holds just the placeholder Folded.
        reasons += left.leftBy != S_OK ? EditorLeftReason(left.leftBy)
                                       : LeftReason(left.why, left.length, left.type);
    }
    return reasons;
}
