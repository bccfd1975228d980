// The journal folder's runs: names, the undone marker, the list.
#include "journal_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "journal_store.h"

namespace {

// Names new journals by their start time, notes an undo in a small file beside the journal, and
// builds the list of runs from what the folder holds. ListRuns takes the names from
// ListJournalNames, sorts them, then decodes each journal and looks for its marker. Nothing is
// kept between calls, so each answer reflects the disk at that moment. MarkUndone writes the line
// that IsUndone looks for, at the path both get from UndoneMarker.
constexpr char kMarkerMagic[] = "tarnwick-fold undone\n";

// Widens char by char, which is right for ASCII text only.
NativeString Native(const std::string& ascii) { return NativeString(ascii.begin(), ascii.end()); }

std::tm Utc(std::time_t time) {
    std::tm parts{};
#ifdef _WIN32
    // The Windows call takes the result first, the POSIX one takes it last.
    gmtime_s(&parts, &time);
#else
    gmtime_r(&time, &parts);
#endif
    return parts;
}

NativeString Join(const NativeString& folder, const NativeString& name) {
#ifdef _WIN32
    return folder + L"\\" + name;
#else
    return folder + "/" + name;
#endif
}

} // namespace

NativeString NewJournalPath(const NativeString& folder, std::uint64_t* started) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1000000000);
    *started = static_cast<std::uint64_t>(seconds);
    const std::tm parts = Utc(seconds);
    char name[96];
    // The zero-padded, fixed-width fields make the order of the text the order of time, which the
    // sort in ListRuns relies on. 1500000000 ns gives second 1 and remainder 500000000, so the
    // name starts "run-19700101T000001.500000000Z-".
    std::snprintf(name, sizeof name, "run-%04d%02d%02dT%02d%02d%02d.%09lldZ-%llu.journal",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, static_cast<long long>(nanoseconds % 1000000000),
                  static_cast<unsigned long long>(ProcessNumber()));
    return Join(folder, Native(name));
}

std::uint64_t NowSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

NativeString UndoneMarker(const NativeString& journal) { return journal + Native(".undone"); }

// A marker that is missing, unreadable, larger than 65536 bytes or without the magic line at its
// start counts as not undone.
bool IsUndone(const NativeString& journal) {
    std::string bytes, error;
    return ReadWholeFile(UndoneMarker(journal), 1 << 16, &bytes, &error) &&
           bytes.rfind(kMarkerMagic, 0) == 0;
}

bool MarkUndone(const NativeString& journal, const NativeString& undoJournal, std::string* error) {
    std::string bytes = kMarkerMagic;
    bytes += DisplayPath(std::filesystem::path(undoJournal)) + "\n";
    return WriteFileDurably(UndoneMarker(journal), bytes, error);
}

bool ReadJournal(const NativeString& path, JournalContents* contents, std::string* reason) {
    std::string bytes;
    if (!ReadWholeFile(path, kMostJournalBytes, &bytes, reason)) return false;
    return DecodeJournal(bytes, contents, reason);
}

bool ListRuns(const NativeString& folder, std::vector<RunRecord>* runs) {
    runs->clear();
    std::vector<NativeString> names;
    if (!ListJournalNames(folder, &names)) return false;
    // The names begin with the time of the run: newest first.
    std::sort(names.begin(), names.end(), std::greater<>());
    for (const NativeString& name : names) {
        // Added before the journal is read, so a damaged one still shows in the list, with its
        // problem.
        RunRecord& run = runs->emplace_back();
        run.path = Join(folder, name);
        run.readable = ReadJournal(run.path, &run.contents, &run.problem);
        run.undone = IsUndone(run.path);
    }
    return true;
}

std::string FormatTime(std::uint64_t seconds) {
    const std::tm parts = Utc(static_cast<std::time_t>(seconds));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}
