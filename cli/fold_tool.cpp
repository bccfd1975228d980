// The whole run of tarnwick-fold: options, walk, workers and output.
#include "fold_tool.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <mutex>
#include <cstdio>
#include <memory>
#include <thread>

#include "file_walk.h"
#include "journal_gate.h"
#include "fold_file.h"
#include "format_editor.h"
#include "options.h"
#include "path_list.h"
#include "progress.h"
#include "recorded_path.h"
#include "output_lines.h"
#include "run_journal.h"
#include "run_output.h"
#include "undo_run.h"
#include "work_ring.h"

namespace {

// The ring's slots for each worker, and at least: enough for the walk to keep
// ahead of every worker, and for the others to go on for a while when the
// system leaves one worker waiting in the middle of its range.
constexpr std::size_t kRingPerWorker = 256;
// The most files a worker takes at a time when it keeps the journal: its
// entries are one commit and one sync (a few milliseconds on a disk).
constexpr std::size_t kMostTakenJournalled = 256;
// And the most bytes their entries hold before they are committed: a range
// of files written anew (each entry may hold a large run) is committed in parts.
constexpr std::size_t kMostHeldJournalledBytes = 32u << 20;
constexpr std::size_t kSmallestRing = 4096;
// The walk hands on its files this many at a time, and at the end of each folder.
constexpr unsigned kPublishEvery = 16;

// The fewest workers by default. A real run's workers wait for the system
// now and then (a write, a sync of the file system's own journal), and on a
// machine of two cores three or four of them were measured faster than two;
// workers start only as the walk keeps them busy, so more cost little.
constexpr unsigned kFewestDefaultWorkers = 4;

unsigned WorkerCount(const Options& options) {
    return options.jobs ? options.jobs : std::max(UsableCores(), kFewestDefaultWorkers);
}

class Editors {
public:
    ~Editors() {
        for (IWMMetadataEditor* editor : editors_) editor->Release();
    }
    bool Create(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            IWMMetadataEditor* editor = nullptr;
            if (FAILED(CreateFormatEditor(&editor)) || !editor) return false;
            editors_.push_back(editor);
        }
        return true;
    }
    IWMMetadataEditor* operator[](unsigned worker) const { return editors_[worker]; }

private:
    std::vector<IWMMetadataEditor*> editors_;
};

// The workers' threads, started from any thread, joined by the walk's.
class Crew {
public:
    void Start(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.emplace_back(std::move(work));
    }
    // A thread is started only by the walk or by a running worker, so once
    // every thread listed has ended, none is left to start another.
    void JoinAll() {
        for (std::size_t i = 0;; ++i) {
            std::thread* thread;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (i == threads_.size()) return;
                thread = &threads_[i];
            }
            thread->join();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::thread> threads_; // a deque keeps each in place as it grows
};

// The walk's files into the ring's slots.
class RingFiller final : public WalkSink {
public:
    explicit RingFiller(WorkRing& ring) : ring_(ring) {}

    void Found(const FoundFile& file) override {
        FileSlot* slot = ring_.Fill();
        if (!slot) return;
        slot->path.assign(file.path);
        slot->origin = file.origin;
        slot->problem = file.problem;
        slot->problemPassesOver = file.problemPassesOver;
        if (++unpublished_ == kPublishEvery) FolderDone();
    }
    void FolderDone() override {
        ring_.Publish();
        unpublished_ = 0;
    }
    bool Ahead() override { return ring_.Ahead(); }
    bool Stopped() override { return ring_.Stopped(); }

private:
    WorkRing& ring_;
    unsigned unpublished_ = 0;
};

// Folds the range's files; the first `processed` are done.
std::size_t FoldRange(WorkRing& ring, WorkRing::Range range, IWMMetadataEditor* editor,
                      const FoldSettings& settings, WorkerBuffers* buffers) {
    std::size_t processed = 0;
    // A stop lets the file in hand finish, and leaves the rest.
    for (; processed < range.count && (processed == 0 || !ring.Stopped()); ++processed) {
        FileSlot& slot = ring.Slot(range.first + processed);
        FoldFile(editor, {slot.path, slot.origin, slot.problem, slot.problemPassesOver}, settings,
                 buffers, &slot.result);
    }
    return processed;
}

// The same with the journal: every file with its save held back and its
// entry taken; the entries on disk in one commit (or, past
// kMostHeldJournalledBytes, in a few); then the held files again, saved. A
// failed commit stops the run before those saves.
std::size_t FoldRangeJournalled(WorkRing& ring, WorkRing::Range range,
                                IWMMetadataEditor* editor, const FoldSettings& settings,
                                WorkerBuffers* buffers, JournalWriter& journal,
                                const RunFolder& folder, std::vector<std::size_t>* held,
                                std::vector<JournalEntry>* entries) {
    JournalGate gate(journal, settings, *buffers, folder);
    std::size_t processed = 0;
    while (processed < range.count && (processed == 0 || !ring.Stopped())) {
        held->clear();
        entries->clear();
        std::size_t heldBytes = 0;
        for (; processed < range.count && heldBytes < kMostHeldJournalledBytes &&
               (processed == 0 || !ring.Stopped());
             ++processed) {
            FileSlot& slot = ring.Slot(range.first + processed);
            gate.Hold(slot.path);
            FoldFile(editor, {slot.path, slot.origin, slot.problem, slot.problemPassesOver},
                     settings, buffers, &slot.result, &gate);
            if (!gate.Held()) continue;
            held->push_back(processed);
            entries->push_back(std::move(gate.HeldEntry()));
            heldBytes += entries->back().HeldBytes();
        }
        if (held->empty()) continue;
        std::string error;
        const bool committed = journal.Commit(*entries, &error);
        if (!committed) ring.Stop();
        for (std::size_t i = 0; i < held->size(); ++i) {
            FileSlot& slot = ring.Slot(range.first + (*held)[i]);
            if (!committed) {
                slot.result.outcome = FileOutcome::Failed;
                slot.result.left.clear();
                slot.result.line = ProblemLine(DisplayPath(std::filesystem::path(slot.path)),
                                               SaveFailureReason(kJournalFailed));
                continue;
            }
            gate.Release((*entries)[i]);
            FoldFile(editor, {slot.path, slot.origin, slot.problem, slot.problemPassesOver},
                     settings, buffers, &slot.result, &gate);
        }
        if (!committed) break;
    }
    return processed;
}

void RunWorker(WorkRing& ring, unsigned worker, IWMMetadataEditor* editor,
               const FoldSettings& settings, JournalWriter* journal, const RunFolder& folder) {
    TakeOwnFileTable();
    auto buffers = std::make_unique<WorkerBuffers>();
    std::vector<std::size_t> held;
    std::vector<JournalEntry> entries;
    WorkRing::Range range;
    // With the journal a range is one commit, so one sync: larger ranges.
    while (ring.Take(worker, &range, journal ? kMostTakenJournalled : kMostTakenAtOnce)) {
        const std::size_t processed =
            journal ? FoldRangeJournalled(ring, range, editor, settings, buffers.get(), *journal,
                                          folder, &held, &entries)
                    : FoldRange(ring, range, editor, settings, buffers.get());
        ring.Complete(range, processed);
    }
}

} // namespace

int RunFoldTool(const std::vector<Argument>& arguments) {
    PrepareStandardStreams();
    Options options;
    std::string error;
    if (!ParseOptions(arguments, &options, &error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgramName,
                     error.c_str(), kProgramName);
        return 2;
    }
    if (options.help || options.version) {
        const std::string text = options.help ? HelpText() : VersionText();
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fprintf(stderr, "%s: standard output: %s\n", kProgramName,
                     SystemReason(errno ? errno : EIO).c_str());
        return 1;
    }
    if (options.runs) return ListRunsCommand();
    if (options.undo) return RunUndo(options);
    if (options.hasFilesFrom &&
        !ReadPathList(options.filesFrom, options.nulSeparated, &options.paths, &error)) {
        std::fprintf(stderr, "%s: --files-from: %s\n", kProgramName, error.c_str());
        return 1;
    }

    std::vector<WString> tags;
    for (const std::filesystem::path& tag : options.tags) tags.push_back(EditorPath(tag));
    // Every copy by default; --first-copy keeps the dialog's rules, through
    // the dialog's own pass unless --tag adds names.
    CopySelection selection;
    selection.Make(tags, !options.firstCopy);
    const CopySelection* copies =
        !options.firstCopy || !options.tags.empty() ? &selection : nullptr;

    const unsigned workers = WorkerCount(options);
    Editors editors;
    if (!editors.Create(workers)) {
        std::fprintf(stderr, "%s: cannot create the metadata editor\n", kProgramName);
        return 1;
    }

    // The journal is there before the first save, or the run does not start.
    std::unique_ptr<JournalWriter> journal;
    if (!OpenRunJournal(options, JournalHeader(), &journal, &error)) {
        std::fprintf(stderr, "%s: journal: %s\n", kProgramName, error.c_str());
        return 1;
    }
    // The journal records each file by its absolute path: the walk's
    // relative ones are relative to this folder.
    const RunFolder folder = journal ? RunFolder::AtStart() : RunFolder(NativeString());

    CatchStopRequests();
    FoldSettings settings;
    settings.mode = options.dryRun ? PassMode::Preview : PassMode::Write;
    settings.describeChanges = !options.quiet;
    settings.selection = copies;
    if (options.firstCopy) settings.firstCopyNames = &selection;
    Progress progress(!options.quiet && StderrIsTerminal() ? stderr : nullptr);
    RunOutput output(options, progress);
    WorkRing ring(
        std::max(kSmallestRing, kRingPerWorker * workers), workers,
        [&](FileSlot& slot) {
            if (!output.Emit(slot.result)) ring.Stop();
            progress.Update(output.Emitted(), ring.Found(), ring.Closed());
        },
        [] { return StopRequest() != 0; });

    // The walk runs on this thread; a worker's thread starts when the ring
    // first needs it.
    Crew crew;
    ring.StartWorkers([&](unsigned worker) {
        crew.Start([&ring, worker, &editors, &settings, &journal, &folder] {
            RunWorker(ring, worker, editors[worker], settings, journal.get(), folder);
        });
    });
    RingFiller filler(ring);
    WalkPaths(options.paths, filler);
    ring.Close();
    crew.JoinAll();

    const int signal = StopRequest();
    output.Finish(ring.Stopped());
    const bool journalEnded = CloseRunJournal(journal.get());
    if (signal) return 128 + signal;
    if (output.OutputError() || output.tally().failed || !journalEnded) return 1;
    return options.check && output.tally().changed ? kExitWouldChange : 0;
}
