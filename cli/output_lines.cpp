// The change, problem, progress and summary lines, and --help and --version.
#include "output_lines.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "file_outcome.h"
#include "tarnwick_version.h"
#include "utf16.h"

// Decodes one code point at a time, and the loop has no step of its own because NextCodePoint
// moves `at` past what it decoded. Tab, line feed and carriage return get their short forms, the
// other control characters two hex digits, and the rest goes out as UTF-8.
void AppendShownValue(std::string& out, const WCHAR* text, std::size_t units, bool throughNuls) {
    // The NUL test comes before the decoding, so without `throughNuls` the text stops there and
    // nothing of the NUL or what follows it is appended. With it the NUL is decoded like any other
    // code and falls into the hex branch as \x00.
    for (std::size_t at = 0; at < units && (throughNuls || text[at] != 0);) {
        const char32_t code = NextCodePoint(text, units, &at);
        if (code == '\t') {
            out += "\\t";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code < 0x20 || code == 0x7F) {
            // Five bytes hold the backslash, the x, two hex digits and the closing NUL. Two digits
            // are enough because the codes that reach this branch are below 0x20 or exactly 0x7F:
            // 0x1B gives \x1B.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
            out += escaped;
        } else {
            AppendUtf8(out, code);
        }
    }
}

// Works in two passes: a search for the first control character, then a rebuilt copy from that
// point on. It has to give the same escapes as AppendShownValue, so a change to one set of
// branches belongs in the other too.
void EscapeControls(std::string& text, std::size_t from) {
    // In UTF-8 a control character is one byte, never part of a longer one.
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    // The unsigned cast in the test matters here: where char is signed, the bytes of a longer
    // UTF-8 sequence are negative and would otherwise count as below 0x20.
    std::size_t at = from;
    while (at < text.size() && !isControl(text[at])) ++at;
    // With nothing to escape the string is left untouched and no copy is made.
    if (at == text.size()) return;
    // The copy starts with all that comes before the first control character, including the bytes
    // before `from`. A tab that a caller put there as a separator therefore stays a real tab.
    std::string shown(text, 0, at);
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (isControl(c)) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            shown += escaped;
        } else {
            // Bytes of 0x80 and above come through here one by one, which keeps a longer UTF-8
            // character whole.
            shown += c;
        }
    }
    text.swap(shown);
}

namespace {

// The pass's names are ASCII.
void AppendFoldedName(std::string& out, int index) {
    // Stops at the name's closing NUL and cuts each unit down to one byte, which is right for
    // ASCII alone: a unit above 0x7F would not become UTF-8. The index must lie within the table,
    // as the loops over kFoldedAttributeCount keep it.
    for (const WCHAR* name = kFoldedAttributeNames[index]; *name; ++name)
        out += static_cast<char>(*name);
}

} // namespace

// Turns the report's changed attributes into text that no longer needs the report. The labels come
// in the order of the attribute table, and attributes that do not show as changed get no entry, so
// a label's position is not its attribute's index.
void PassChangeLabels(const PassReport& report, std::vector<ChangeLabel>* labels) {
    // Cleared first, so a caller can use one vector for many files without labels of an earlier
    // file staying in it.
    labels->clear();
    for (int i = 0; i < kFoldedAttributeCount; ++i) {
        const AttributeReport& attribute = report.attributes[i];
        if (!ShowsAsChanged(attribute)) continue;
        // The length is in bytes and a UTF-16 unit takes two, so 10 bytes are 5 units. The one
        // count serves both the old and the new value.
        const std::size_t units = attribute.length / 2;
        // The reference is good until the vector grows again, so it must not be kept beyond this
        // round of the loop.
        ChangeLabel& label = labels->emplace_back();
        AppendFoldedName(label.name, i);
        // Both values are cut at their first NUL, since `throughNuls` is left at its default: a
        // terminator stored with the value does not show as \x00.
        AppendShownValue(label.before, attribute.before, units);
        AppendShownValue(label.after, attribute.after, units);
    }
}

// Appends to what the line already holds and adds no line break. A label with name Title, before
// "Ａ" and after "A" gives a tab and "Title: Ａ → A", or "Title: A → Ａ" when reversed. The texts go
// in as they are, so their control characters must have been escaped when the label was made.
void AppendLabels(std::string& line, const std::vector<ChangeLabel>& labels, bool reversed) {
    for (const ChangeLabel& label : labels) {
        // The tab comes before each label rather than between labels, because the path already
        // stands at the start of the line. Splitting at tabs then gives the path first and one
        // change per field.
        line += '\t';
        line += label.name;
        line += ": ";
        line += reversed ? label.after : label.before;
        // The arrow is U+2192 in the compiler's execution character set, which has to be UTF-8 to
        // match the rest of the line.
        line += " \u2192 ";
        line += reversed ? label.before : label.after;
    }
}

// Goes through the labels instead of formatting the report directly, so a line made from a report
// and one made from labels have the same form. With no changed attribute the line stays as it was.
void AppendChanges(std::string& line, const PassReport& report) {
    std::vector<ChangeLabel> labels;
    PassChangeLabels(report, &labels);
    AppendLabels(line, labels);
}

// Gathers one "name, reason" for each attribute that LeftUnfolded picks out, then has ProblemLine
// put the program and path in front. Two such attributes share one line, as in "Title, (reason);
// Author, (reason)".
std::string LeftLine(const std::string& displayPath, const PassReport& report) {
    std::string reasons;
    for (int i = 0; i < kFoldedAttributeCount; ++i) {
        const AttributeReport& attribute = report.attributes[i];
        if (!LeftUnfolded(attribute)) continue;
        // The separator goes in before an entry when one is already there, so there is none at the
        // start or the end.
        reasons += reasons.empty() ? "" : "; ";
        AppendFoldedName(reasons, i);
        reasons += ", " + LeftReason(attribute);
    }
    // An empty result tells the caller that there is nothing to print; without this test a file
    // with no such tag would get a line with no reason in it.
    if (reasons.empty()) return {};
    // The joined text is a temporary that lives until the end of this statement, so the pointer
    // stays good for the whole call to ProblemLine.
    return ProblemLine(displayPath, ("left as it is: " + reasons).c_str());
}

// Gives "tarnwick-fold: song.mp3: reason" without a line break. The path goes in as it is, so a
// caller that needs one line must escape its control characters beforehand. `reason` must not be
// null.
std::string ProblemLine(const std::string& displayPath, const char* reason) {
    return std::string(kProgramName) + ": " + displayPath + ": " + reason;
}

// The figure in brackets is a share of the changed files and is not added again: 3 changed (1 with
// tags left), 4 clean, 2 unchanged with tags left, 1 passed over and 0 failed make 10 scanned. The
// clause on other copies also stands outside that sum, and appears only when its count is not
// zero.
std::string SummaryLine(const Tally& tally, bool dryRun, bool interrupted) {
    return std::string(kProgramName) + (interrupted ? ": interrupted; scanned " : ": scanned ") +
           std::to_string(tally.Scanned()) +
           (dryRun ? ", would change " : ", changed ") + std::to_string(tally.changed) + " (" +
           std::to_string(tally.changedWithTagsLeft) + " of them with tags left), already clean " +
           std::to_string(tally.clean) + ", unchanged with tags left " +
           std::to_string(tally.leftUnchanged) + ", passed over " +
           std::to_string(tally.passedOver) + ", failed " + std::to_string(tally.failed) +
           (tally.otherCopiesLeft
                ? "; " + std::to_string(tally.otherCopiesLeft) +
                      " with copies that players show left full-width (leave out --first-copy "
                      "to fold them)"
                : std::string());
}

std::string ProgressLine(std::size_t done, std::size_t found, bool walkDone, double seconds) {
    // Room enough for the longest line: two 20-digit counts with the words around them take 77
    // characters, and the rate adds at most 30.
    char line[128];
    // snprintf returns the length the text needed, even when it was cut, so that length is checked
    // before it serves as an offset. The rate then starts on the closing NUL and carries the line
    // on: 120 files done after 4 seconds add ", 30 files/s". The lower limit on the seconds also
    // keeps the division away from zero.
    int length = std::snprintf(line, sizeof line, "%s: %zu/%zu files%s", kProgramName, done,
                               found, walkDone ? "" : " (found so far)");
    // A rate from the first few files says nothing.
    if (seconds >= kProgressRateAfter && length > 0 && std::size_t(length) < sizeof line)
        std::snprintf(line + length, sizeof line - length, ", %.0f files/s", done / seconds);
    return line;
}

// The text is a raw literal: its line breaks, quotes and backslashes print as typed, so \t here
// shows as a backslash and a t. The break right after the opening makes the blank line below the
// usage line. A closing parenthesis directly followed by a double quote would end the literal
// early.
std::string HelpText() {
    return std::string("Usage: ") + kProgramName + " [OPTIONS] PATH...\n" +
           R"(
Folds the full-width forms of ASCII (U+FF01..U+FF5D) to ASCII and the
ideographic space (U+3000) to a space in the "Title", "WM/AlbumTitle" and
"WM/AlbumArtist" tags of Windows Media files (.wma, .wmv, .asf), MP3 files,
FLAC, Ogg Vorbis and Opus files (.flac, .ogg, .oga, .opus) and M4A files (.m4a,
.m4b, .mp4), in place. A file is written only when one of its tags changed.

It folds every copy of those tags: every text value whose name is one of
them, ignoring ASCII letter case, in every Content Description and every
Extended Content Description, Metadata and Metadata Library record, at every
stream, whatever its size. Players read different copies (ffmpeg writes the
title twice, and players built on it show the second one), so folding only
one of them can leave a full-width title on the screen. The tarnwick dialog
folds only the first copy of each exact name (--first-copy here).

In an MP3 file, the ID3v2 tag at its start (2.2, 2.3, 2.4) is folded: TIT2,
TALB and TPE2 (TT2, TAL, TP2 in 2.2), every value of every such frame, in
UTF-16 and UTF-8 (ISO-8859-1 cannot hold full-width text). The tag keeps its
size and no byte of the audio moves: UTF-16 keeps every length, and UTF-8,
which becomes shorter, gives the bytes it frees to the tag's padding. Left as
they are, with the reason: a compressed, encrypted or read-only frame, a
change that the tag's unsynchronisation would have to take, a UTF-8 change in
a tag with a footer (it has no padding), a tag under a checksum. An ID3v1 tag,
a tag at the end of the file and one that a SEEK frame points to are never
changed; their values that would fold are said as left (an ID3v1 title,
artist or album whenever it holds bytes above 0x7F: Shift-JIS, often).

In FLAC, Ogg Vorbis and Opus files, the Vorbis comment fields TITLE, ALBUM
and ALBUMARTIST (also ALBUM ARTIST and ALBUM_ARTIST), in any letter case,
every field of each. They are UTF-8, so a fold frees bytes: FLAC gives them
to a PADDING block (the one after the comments, another later or earlier
one with the blocks between moved, or a new one of 4 bytes or more), so the
audio never moves; with no room at all the file is written again beside
itself and renamed over it. Ogg keeps the comment packet's length (zeros
after it, where Vorbis and Opus allow them) and writes only its pages, with
new CRCs; an Opus header with data to keep after the comments is left.

In an M4A file, the items of moov/udta/meta/ilst are folded: ©nam, ©alb and
aART (©ART is Author), every UTF-8 or UTF-16 data atom of every such item. A
shorter value gives the bytes it frees to a free atom beside the tags (one is
added when 8 bytes or more are freed), so no byte of the audio moves and the
file keeps its size; only where no free atom can take them is the file
written anew beside itself, its chunk offsets corrected, and renamed over the
old one. A fragmented file with no room is left as it is, with the reason.

A file's content decides its format, not its name, and a file named on the
command line is tried whatever its extension. A folder is walked for .wma,
.wmv, .asf, .mp3, .flac, .ogg, .oga, .opus, .m4a, .m4b and .mp4 files (any
letter case), without following symbolic links to folders; a link that leads
nowhere is said. A file reached twice,
by any path, is processed once, under the first name the walk found.

Options:
  -n, --dry-run     write nothing; show what would change
      --check       a dry run whose exit status is 3 if a file would change
  -j, --jobs N      process N files at a time (default: one per core it may use, at least 4)
  -q, --quiet       print only the files that failed
      --first-copy  the dialog's rules: the first copy of each exact name at
                    the file level, up to 2048 bytes; a file with other
                    copies that players show still full-width says so
      --every-copy  every copy (the default; accepted for scripts)
      --tag NAME    fold the attribute NAME too (repeatable), e.g. Author or
                    WM/Composer, an ID3v2 frame such as TCOM (TPE1 is
                    Author), a Vorbis comment field such as COMPOSER
                    (ARTIST is Author) or an MP4 item such as ©wrt (©ART
                    is Author); every copy of it, or with --first-copy the
                    first
      --files-from FILE  take the paths from FILE, one a line ("-": the
                    standard input), besides any on the command line
  -0, --null        the --files-from list is separated by NULs
      --journal FILE  keep the run's journal in FILE (which must not exist)
      --no-journal  keep no journal
      --undo [JOURNAL]  undo the latest run not undone, or the run of JOURNAL
      --runs        list the journals kept: when, how many files, undone or not
  -h, --help        show this help
  -V, --version     show the version
      --            take every argument after it as a path

Output: one line per changed file on standard output, the path and then, for
each changed tag, a tab and "Name: old → new", in the order the files were
given or found. Control characters in paths and values are shown as \t, \n,
\r or \xHH, so each line stays one line. On standard error: a line for each
file not processed, with the reason; a line for each file with a tag left as
it is, with the tag and why (value too long, not text, could not be read, a
copy that players show left by --first-copy, what ID3v2 and Opus leave); a
progress line when standard error is a terminal; a summary, whose parts add
up to the files scanned. A file with a tag left as it is is never counted as
already clean. A protected file is never changed: for one that needed folding
the line says "protected: left as it is".

Every run that writes keeps a journal, in $XDG_STATE_HOME/tarnwick/
(~/.local/state/tarnwick/ when unset; %LOCALAPPDATA%\Tarnwick\ on Windows;
the folder 0700, the files 0600): for each changed file its path, identity and
size, and each changed span's bytes before and after, on disk before that
file's save begins. A dry run keeps none; a journal that cannot be written
stops the run before its first save (exit 1). --undo writes the old bytes back
only where a file still holds exactly what the run wrote; a file that already
holds the old bytes counts as undone; one changed, replaced or gone since is
left as it is and named (exit 1). An undo is a run like any other: its change
lines, its own journal (so it can be undone), -n, Ctrl-C. A journal damaged or
not ours is refused, nothing written. A file written anew (a FLAC, Ogg or MP4
file whose tags needed more room) is journalled without old bytes: --undo
names it and leaves it. Files folded by the tarnwick dialog are in no
journal.

Ctrl-C or SIGTERM stops the run in good order: no new file is taken, the
saves in flight finish, every changed file gets its line, and the summary says
"interrupted". A second Ctrl-C ends it at once. A failed write on standard
output stops the run the same way.

A read or a save that fails says the cause the system gave (permission
denied, operation not permitted, read-only file system, disk full, in use by
another program, input/output error, changed by another program while being
saved); the file keeps its bytes.

A file found in a folder that is of none of these formats, or whose header
or tag is damaged or too large to edit, is passed over and left as it is. A
file that cannot be read, a folder that cannot be listed, and a save that
fails count as failed.

Exit status:
  0  every file was processed or passed over
  1  a file named on the command line was not processed, a file or folder
     could not be read, a save failed, the journal could not be written, an
     undo left a file, or standard output could not be written
  2  bad usage
  3  with --check: a file would change (and nothing failed)
  128 + N  stopped by signal N (130 for Ctrl-C, 143 for SIGTERM)
)";
}

std::string SystemReason(int error) {
    // Copied at once, because strerror's own text must not be changed and a later call may
    // overwrite it.
    std::string text = std::strerror(error);
    // Lowers the first letter alone, since the words follow a colon. The cast is needed because
    // tolower is undefined for a negative char other than EOF.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// The version macro must expand to a string literal, because the compiler joins it with the
// literals on either side.
std::string VersionText() { return std::string(kProgramName) + " " TARNWICK_VERSION_TEXT "\n"; }
