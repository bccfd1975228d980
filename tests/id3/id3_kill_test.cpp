// An ID3v2 save killed at each of its steps. A child process opens the file,
// folds it and flushes through a layer that stops the child at the chosen step
// (before the call, or after it); the parent then kills it with SIGKILL. The
// file must hold its old bytes or the whole new ones, open again, and fold
// again to the new ones.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fault_layer.h"
#include "fold_to_half_width.h"
#include "id3_builder.h"
#include "id3_editor.h"
#include "temp_folder.h"

using namespace id3test;

namespace {

void FoldEvery(id3::Id3Editor* editor) {
    for (std::size_t i = 0; i < editor->ValueCount(); ++i) {
        std::vector<WCHAR> units;
        editor->GetValue(i, &units);
        units.push_back(0);
        if (FoldToHalfWidth(units.data(), units.size()))
            editor->SetValue(i, units.data(), units.size() - 1);
    }
}

// Folds the file through `layer`; the calls of its Flush go to `steps`.
HRESULT FoldFile(FaultLayer& layer, const std::filesystem::path& path, std::size_t armAt,
                 Fault stop, std::vector<std::string>* steps) {
    id3::Id3Editor editor(layer);
    HRESULT hr = editor.Open(Wide(path).c_str());
    if (FAILED(hr)) return hr;
    FoldEvery(&editor);
    if (stop != Fault::None) layer.Arm(armAt, stop);
    else layer.Reset();
    hr = editor.Flush();
    if (steps) *steps = layer.calls;
    return hr;
}

bool KillAt(const std::filesystem::path& path, std::size_t step, Fault stop) {
    const pid_t child = fork();
    if (child == 0) {
        FaultLayer layer(wmeditor::DefaultFileLayer());
        FoldFile(layer, path, step, stop, nullptr);
        _exit(layer.fired() ? 3 : 0); // a stop that fired never gets here
    }
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) return false;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(Id3Kill, AKillAtAnyStepOfASaveLeavesTheOldFileOrTheNewOne) {
    const Bytes tags[] = {
        Tag(3, {Frame(3, "TIT2", Utf16Text({u"ＴＩＴＬＥ　Ｏｎｅ"}))}, 40),             // in place
        Tag(4, {Frame(4, "TIT2", Utf8Text({"ＴＩＴＬＥ"})), Frame(4, "TALB", Utf8Text({"x"}))}, 0), // resized
    };
    int kills = 0;
    for (const Bytes& tag : tags) {
        Bytes original = tag;
        Append(&original, Audio(2000));
        TempFolder folder;
        const auto path = folder.File("song.mp3");
        WriteFile(path, original);
        std::vector<std::string> steps;
        FaultLayer clean;
        ASSERT_EQ(FoldFile(clean, path, 0, Fault::None, &steps), S_OK);
        const Bytes saved = ReadFile(path);
        ASSERT_NE(saved, original);
        ASSERT_FALSE(steps.empty());
        // One step more than there are calls: a kill right after the save.
        for (std::size_t step = 0; step <= steps.size(); ++step) {
            for (Fault stop : {Fault::Stop, Fault::StopMidway}) {
                // The one in-place write is copied whole into the page cache: a
                // kill does not cut it (the torn write is the fault matrix's).
                if (stop == Fault::StopMidway && (step == steps.size() || steps[step] == "WriteAt"))
                    continue;
                SCOPED_TRACE("step " + std::to_string(step) + " " +
                             (step < steps.size() ? steps[step] : "after") + " " + FaultName(stop));
                WriteFile(path, original);
                if (step == steps.size()) {
                    // Stopped at a call that never comes: the save ran whole.
                    FaultLayer layer;
                    ASSERT_EQ(FoldFile(layer, path, step, Fault::Stop, nullptr), S_OK);
                    EXPECT_EQ(ReadFile(path), saved);
                    continue;
                }
                ASSERT_TRUE(KillAt(path, step, stop));
                ++kills;
                const Bytes after = ReadFile(path);
                EXPECT_TRUE(after == original || after == saved);
                EXPECT_EQ(folder.Names(), std::vector<std::string>{"song.mp3"});
                FaultLayer again;
                EXPECT_EQ(FoldFile(again, path, 0, Fault::None, nullptr), S_OK);
                EXPECT_EQ(ReadFile(path), saved);
            }
        }
    }
    std::printf("kills: %d\n", kills);
}

} // namespace
