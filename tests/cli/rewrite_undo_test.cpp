// A save that writes its file anew, journalled and undone: the journal's gate
// takes the run of bytes the real editor's rewrite replaces, tarnwick-fold
// --undo puts the old file back byte for byte (and its undo is undone alike),
// a file changed since is left and named, and the undo's own rewrite survives
// a fault at any step and a kill at any step whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"
#include "journal_format.h"
#include "journal_gate.h"
#include "journal_store.h"
#include "pending_save.h"
#include "temp_folder.h"
#include "undo_rewrite.h"

namespace {

namespace fs = std::filesystem;

// The old file with the run replaced, as the run says the new file is.
Bytes Applied(const Bytes& old, const ReplacedRun& run) {
    Bytes made(old.begin(), old.begin() + static_cast<long>(run.offset));
    made.insert(made.end(), run.written.begin(), run.written.end());
    made.insert(made.end(), old.begin() + static_cast<long>(run.offset + run.before.size()),
                old.end());
    return made;
}

FileIdentity IdentityOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

JournalContents ReadJournalAt(const fs::path& path) {
    std::string bytes, error;
    JournalContents contents;
    EXPECT_TRUE(ReadWholeFile(path.native(), 64u << 20, &bytes, &error)) << error;
    EXPECT_TRUE(DecodeJournal(bytes, &contents, &error)) << error;
    return contents;
}

// A file with no room in its header, and its title made longer through the
// journal's gate, as a run holds and then releases a save: the save writes
// the file anew (unless `flush` is false: a run killed before its save; a
// `title` that fits, such as the folded one, is saved in place instead).
struct RewrittenFile {
    TempFolder folder;
    fs::path path = folder.File("song.wma");
    fs::path journal = folder.File("fold.journal");
    Bytes original = asf::TypicalFile(0);
    Bytes rewritten;
    JournalEntry entry;

    explicit RewrittenFile(bool flush = true, const std::u16string& title = LongTitle()) {
        WriteFile(path, original);
        ::chmod(path.c_str(), 0640);
        JournalWriter writer;
        std::string error;
        EXPECT_TRUE(writer.Create(journal.native(), {}, &error)) << error;
        FoldSettings settings;
        auto buffers = std::make_unique<WorkerBuffers>();
        const RunFolder runFolder = RunFolder::AtStart();
        JournalGate gate(writer, settings, *buffers, runFolder);
        EditorHarness h;
        EXPECT_EQ(h.Open(path), S_OK);
        EXPECT_EQ(h.SetText(u"Title", title), S_OK);
        gate.Hold(path.native());
        EXPECT_EQ(gate.BeforeSave(h.editor), kSaveHeld);
        entry = gate.HeldEntry();
        EXPECT_TRUE(writer.Commit({entry}, &error)) << error;
        gate.Release(entry);
        EXPECT_EQ(gate.BeforeSave(h.editor), S_OK);
        if (flush) {
            EXPECT_EQ(h.Flush(), S_OK);
        }
        h.Close();
        EXPECT_TRUE(writer.Finish(&error)) << error;
        rewritten = ReadFile(path);
    }
};

struct Ran {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// tarnwick-fold with these arguments, its journals kept under `state`, run
// in the folder `within` if one is given.
Ran Fold(const TempFolder& folder, std::vector<std::string> args, const fs::path& within = {}) {
    const fs::path out = folder.File("out.txt"), err = folder.File("err.txt");
    const std::string state = "XDG_STATE_HOME=" + folder.File("state").string();
    const pid_t child = fork();
    if (child == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0) _exit(125);
        if (!within.empty() && ::chdir(within.c_str()) != 0) _exit(125);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv = {const_cast<char*>(TARNWICK_FOLD)};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        char* envp[] = {const_cast<char*>(state.c_str()), nullptr};
        execve(TARNWICK_FOLD, argv.data(), envp);
        _exit(126);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Ran ran;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = Slurp(out);
    ran.err = Slurp(err);
    fs::remove(out);
    fs::remove(err);
    return ran;
}

// The files beside the song, the journal (and its mark of a run undone) and
// the state folder.
std::vector<std::string> Strays(const TempFolder& folder) {
    std::vector<std::string> strays;
    for (const std::string& name : folder.Names())
        if (name != "song.wma" && name.rfind("fold.journal", 0) != 0 && name != "state")
            strays.push_back(name);
    return strays;
}

TEST(RewriteUndo, TheGateJournalsTheRunThatTheRewriteReplaces) {
    RewrittenFile file;
    ASSERT_GT(file.rewritten.size(), file.original.size());
    const JournalEntry& entry = file.entry;
    EXPECT_TRUE(entry.rewritten);
    EXPECT_TRUE(entry.spans.empty());
    ASSERT_TRUE(entry.replaced);
    // The old file, as the save checked it; the run, applied to the old
    // bytes, is the new file; it keeps only the bytes that differ.
    EXPECT_EQ(entry.size, file.original.size());
    const ReplacedRun& run = *entry.replaced;
    EXPECT_EQ(Applied(file.original, run), file.rewritten);
    ASSERT_FALSE(run.before.empty());
    ASSERT_FALSE(run.written.empty());
    EXPECT_NE(run.before.front(), run.written.front());
    EXPECT_NE(run.before.back(), run.written.back());
    // The journal holds it as the gate took it: the held save went on as
    // committed, with no second entry.
    const JournalContents journal = ReadJournalAt(file.journal);
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0], entry);
}

TEST(RewriteUndo, ASaveWhoseRunIsNotTheCommittedOneGetsAnEntryOfItsOwn) {
    TempFolder folder;
    const fs::path path = folder.File("song.wma"), journal = folder.File("j.journal");
    WriteFile(path, asf::TypicalFile(0));
    JournalWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Create(journal.native(), {}, &error)) << error;
    FoldSettings settings;
    auto buffers = std::make_unique<WorkerBuffers>();
    const RunFolder runFolder = RunFolder::AtStart();
    JournalGate gate(writer, settings, *buffers, runFolder);
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    ASSERT_EQ(h.SetText(u"Title", LongTitle()), S_OK);
    gate.Hold(path.native());
    ASSERT_EQ(gate.BeforeSave(h.editor), kSaveHeld);
    JournalEntry committed = gate.HeldEntry();
    const JournalEntry taken = committed;
    committed.replaced->written.back() ^= 1; // as if the file had changed in between
    ASSERT_TRUE(writer.Commit({committed}, &error)) << error;
    gate.Release(committed);
    EXPECT_EQ(gate.BeforeSave(h.editor), S_OK);
    ASSERT_TRUE(writer.Finish(&error)) << error;
    const JournalContents contents = ReadJournalAt(journal);
    ASSERT_EQ(contents.entries.size(), 2u);
    EXPECT_EQ(contents.entries[1], taken);
}

TEST(RewriteUndo, AnUndoPutsTheOldFileBackAndCanItselfBeUndone) {
    RewrittenFile file;
    const TempFolder& folder = file.folder;
    // A dry run says what it would do and writes nothing.
    Ran ran = Fold(folder, {"--undo", "-n", file.journal.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("would undo 1,"), std::string::npos) << ran.err;
    EXPECT_EQ(ReadFile(file.path), file.rewritten);

    ran = Fold(folder, {"--undo", file.journal.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("undone 1, already as before 0, left 0"), std::string::npos) << ran.err;
    EXPECT_EQ(ReadFile(file.path), file.original);
    EXPECT_EQ(fs::status(file.path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Strays(folder), std::vector<std::string>{});

    // The undo's journal records its rewrite in the same form, the run the
    // other way round.
    std::vector<fs::path> undoJournals;
    for (const auto& found : fs::directory_iterator(folder.File("state") / "tarnwick"))
        if (found.path().extension() == ".journal") undoJournals.push_back(found.path());
    ASSERT_EQ(undoJournals.size(), 1u);
    const JournalContents undo = ReadJournalAt(undoJournals[0]);
    ASSERT_EQ(undo.entries.size(), 1u);
    const ReplacedRun& run = *file.entry.replaced;
    EXPECT_TRUE(undo.entries[0].rewritten);
    EXPECT_EQ(undo.entries[0].size, file.rewritten.size());
    EXPECT_EQ(undo.entries[0].replaced, (ReplacedRun{run.offset, run.written, run.before}));

    // The undo undone (the latest run not undone) gives the new file again;
    // the first run named again undoes it once more, and then counts as undone.
    ran = Fold(folder, {"--undo"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ReadFile(file.path), file.rewritten);
    ran = Fold(folder, {"--undo", file.journal.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ReadFile(file.path), file.original);
    const FileIdentity undone = IdentityOf(file.path);
    ran = Fold(folder, {"--undo", file.journal.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("undone 0, already as before 1, left 0"), std::string::npos) << ran.err;
    EXPECT_EQ(IdentityOf(file.path), undone); // not written again
    EXPECT_EQ(Strays(folder), std::vector<std::string>{});
}

TEST(RewriteUndo, ARewriteThatNeverReachedTheDiskCountsAsUndone) {
    RewrittenFile file(false);
    ASSERT_EQ(file.rewritten, file.original);
    const FileIdentity identity = IdentityOf(file.path);
    const Ran ran = Fold(file.folder, {"--undo", file.journal.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err.find("undone 0, already as before 1, left 0"), std::string::npos) << ran.err;
    EXPECT_EQ(ReadFile(file.path), file.original);
    EXPECT_EQ(IdentityOf(file.path), identity);
}

TEST(RewriteUndo, AFileChangedSinceTheRunIsLeftAndNamed) {
    const struct {
        const char* name;
        void (*change)(const fs::path&, const ReplacedRun&);
        const char* reason; // empty: the file is gone
    } cases[] = {
        {"a byte of the run",
         [](const fs::path& p, const ReplacedRun& run) {
             Bytes bytes = ReadFile(p);
             bytes[run.offset + run.written.size() / 2] ^= 0x20;
             WriteFile(p, bytes);
         },
         "left as it is: changed since the run (its bytes are not those the run wrote)"},
        {"a byte added at the end",
         [](const fs::path& p, const ReplacedRun&) {
             Bytes bytes = ReadFile(p);
             bytes.push_back(0);
             WriteFile(p, bytes);
         },
         "left as it is: changed since the run (its size)"},
        {"a folder now", [](const fs::path& p, const ReplacedRun&) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "left as it is: not a regular file now"},
        {"gone", [](const fs::path& p, const ReplacedRun&) { fs::remove(p); },
         "left as it is: gone since the run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RewrittenFile file;
        c.change(file.path, *file.entry.replaced);
        const bool regular = fs::is_regular_file(file.path);
        const Bytes changed = regular ? ReadFile(file.path) : Bytes();
        const Ran ran = Fold(file.folder, {"--undo", file.journal.string()});
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find(file.path.string() + ": " + c.reason), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find("undone 0, already as before 0, left 1"), std::string::npos);
        if (regular) {
            EXPECT_EQ(ReadFile(file.path), changed);
        }
        EXPECT_EQ(Strays(file.folder), std::vector<std::string>{});
    }
}

TEST(RewriteUndo, AFileOfJournalsThatKeptNoRunIsNamedAndLeft) {
    RewrittenFile file;
    // The entry as the first journals wrote a rewrite: by name only.
    JournalEntry nameOnly = file.entry;
    nameOnly.replaced.reset();
    nameOnly.identity = {};
    nameOnly.size = 0;
    std::string bytes = EncodeHeader({});
    EncodeBlock({nameOnly}, &bytes);
    bytes += EncodeEnd(1);
    WriteFile(file.journal, Bytes(bytes.begin(), bytes.end()));
    const Ran ran = Fold(file.folder, {"--undo", file.journal.string()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(file.path.string() + ": left as it is: the run wrote it anew"),
              std::string::npos)
        << ran.err;
    EXPECT_EQ(ReadFile(file.path), file.rewritten);
}

// Journals of earlier versions named a file as the run did: such an entry is
// undone from the folder that run started in and left from any other, and the
// undo's own entry names the file by its absolute path.
TEST(RewriteUndo, AnEntryByARelativePathIsUndoneFromTheFolderOfItsRun) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "saved in place" : "written anew");
        RewrittenFile file(true, inPlace ? asf::kFoldedTitle : LongTitle());
        ASSERT_EQ(file.entry.rewritten, !inPlace);
        ASSERT_NE(file.rewritten, file.original);
        JournalEntry relative = file.entry;
        relative.path = "song.wma";
        std::string bytes = EncodeHeader({});
        EncodeBlock({relative}, &bytes);
        bytes += EncodeEnd(1);
        WriteFile(file.journal, Bytes(bytes.begin(), bytes.end()));

        const TempFolder elsewhere;
        Ran ran = Fold(file.folder, {"--undo", file.journal.string()}, elsewhere.path());
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find("tarnwick-fold: song.wma: left as it is: gone since the run\n"),
                  std::string::npos)
            << ran.err;
        EXPECT_EQ(ReadFile(file.path), file.rewritten);

        ran = Fold(file.folder, {"--undo", file.journal.string()}, file.folder.path());
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.out, "song.wma\n"); // as the entry records it
        EXPECT_EQ(ReadFile(file.path), file.original);
        std::vector<fs::path> undoJournals;
        for (const auto& found : fs::directory_iterator(file.folder.File("state") / "tarnwick"))
            if (found.path().extension() == ".journal") undoJournals.push_back(found.path());
        ASSERT_EQ(undoJournals.size(), 1u);
        const JournalContents undo = ReadJournalAt(undoJournals[0]);
        ASSERT_EQ(undo.entries.size(), 1u);
        EXPECT_EQ(undo.entries[0].path, fs::canonical(file.path).native());
    }
}

// The undo's rewrite of the file as tarnwick-fold makes it: the run the
// other way round, over the new file.
struct UndoWrite {
    RewrittenFile file;
    ReplacedRun back{file.entry.replaced->offset, file.entry.replaced->written,
                     file.entry.replaced->before};

    // The file as the run left it, then the undo's rewrite through `layer`.
    HRESULT Run(wmeditor::FileLayer& layer) {
        fs::remove(file.path);
        WriteFile(file.path, file.rewritten);
        return PutRunBack(layer, Wide(file.path).c_str(), IdentityOf(file.path),
                          file.rewritten.size(), back);
    }
};

std::vector<Op> CleanSteps(UndoWrite& undo) {
    FaultLayer layer;
    EXPECT_EQ(undo.Run(layer), S_OK);
    EXPECT_EQ(ReadFile(undo.file.path), undo.file.original);
    return layer.steps();
}

TEST(RewriteUndo, AFaultAtAnyStepOfTheUndoLeavesTheFileWhole) {
    UndoWrite undo;
    const std::vector<Op> steps = CleanSteps(undo);
    ASSERT_EQ(std::count(steps.begin(), steps.end(), Op::RenameOver), 1);
    int injected = 0, old = 0;
    for (std::size_t step = 0; step < steps.size(); ++step) {
        for (Fault fault : FaultsFor(steps[step])) {
            SCOPED_TRACE(std::to_string(step) + " " + OpName(steps[step]) + " meets " +
                         FaultName(fault));
            FaultLayer layer;
            fs::remove(undo.file.path);
            WriteFile(undo.file.path, undo.file.rewritten);
            const FileIdentity seen = IdentityOf(undo.file.path);
            layer.Arm(step, fault);
            const HRESULT hr = PutRunBack(layer, Wide(undo.file.path).c_str(), seen,
                                          undo.file.rewritten.size(), undo.back);
            ASSERT_TRUE(layer.fired());
            ++injected;
            const Bytes after = ReadFile(undo.file.path);
            // A failure leaves the file untouched; a success put it back whole.
            if (FAILED(hr)) {
                EXPECT_EQ(after, undo.file.rewritten);
                ++old;
            } else {
                EXPECT_EQ(after, undo.file.original);
            }
            // A temporary file whose removal was the failing call may stay.
            const std::vector<std::string> strays = Strays(undo.file.folder);
            if (steps[step] != Op::Remove) {
                EXPECT_EQ(strays, std::vector<std::string>{});
            }
            for (const std::string& name : strays) fs::remove(undo.file.folder.File(name));
            EXPECT_EQ(layer.OpenHandles(), 0u);
        }
    }
    std::printf("undo rewrite: %d faults injected, %d failed with the file untouched\n", injected,
                old);
}

TEST(RewriteUndo, AFileChangedDuringTheUndoIsNotReplaced) {
    UndoWrite undo;
    const std::vector<Op> steps = CleanSteps(undo);
    // A change by another program up to the sync of the new file, once it is
    // all written, is seen by the check that follows, right before the rename.
    const auto sync = std::find(steps.begin(), steps.end(), Op::Sync);
    ASSERT_NE(sync, steps.end());
    const std::size_t lastCheck = static_cast<std::size_t>(sync - steps.begin());
    for (std::size_t step = 0; step <= lastCheck; ++step) {
        SCOPED_TRACE(std::to_string(step) + " " + OpName(steps[step]));
        fs::remove(undo.file.path);
        WriteFile(undo.file.path, undo.file.rewritten);
        const FileIdentity seen = IdentityOf(undo.file.path);
        Bytes changed = undo.file.rewritten;
        changed[undo.back.offset] ^= 0x01;
        FaultLayer layer;
        layer.ArmAction(step, [&] {
            std::fstream out(undo.file.path, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(undo.back.offset));
            out.put(static_cast<char>(changed[undo.back.offset]));
        });
        EXPECT_EQ(PutRunBack(layer, Wide(undo.file.path).c_str(), seen,
                             undo.file.rewritten.size(), undo.back),
                  WMED_E_CHANGED_ON_DISK);
        EXPECT_EQ(ReadFile(undo.file.path), changed);
        EXPECT_EQ(Strays(undo.file.folder), std::vector<std::string>{});
    }
}

TEST(RewriteUndo, AKillAtAnyStepOfTheUndoLeavesTheOldFileOrTheNewOne) {
    UndoWrite undo;
    const std::vector<Op> steps = CleanSteps(undo);
    int kills = 0, leftovers = 0;
    for (std::size_t step = 0; step <= steps.size(); ++step) {
        for (Fault stop : {Fault::Stop, Fault::StopMidway}) {
            if (step == steps.size() && stop == Fault::StopMidway) continue;
            SCOPED_TRACE(std::to_string(step) + " " + FaultName(stop));
            fs::remove(undo.file.path);
            WriteFile(undo.file.path, undo.file.rewritten);
            const FileIdentity seen = IdentityOf(undo.file.path);
            const Path16 path = Wide(undo.file.path);
            const pid_t child = fork();
            if (child == 0) {
                FaultLayer layer;
                layer.Arm(step, stop);
                PutRunBack(layer, path.c_str(), seen, undo.file.rewritten.size(), undo.back);
                // Past the last call: stopped here, as by a kill right after
                // the undo. An armed stop that never came fails the test.
                if (step == steps.size()) raise(SIGSTOP);
                _exit(4);
            }
            int status = 0;
            waitpid(child, &status, WUNTRACED);
            ASSERT_TRUE(WIFSTOPPED(status));
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ++kills;
            const Bytes after = ReadFile(undo.file.path);
            EXPECT_TRUE(after == undo.file.rewritten || after == undo.file.original);
            const std::vector<std::string> strays = Strays(undo.file.folder);
            leftovers += static_cast<int>(strays.size());
            for (const std::string& name : strays) fs::remove(undo.file.folder.File(name));
        }
    }
    std::printf("undo rewrite: %d kills, temporary files left: %d\n", kills, leftovers);
}

} // namespace
