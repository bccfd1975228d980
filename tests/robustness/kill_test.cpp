// A process killed at each step of a save. A child process opens the file,
// edits it and flushes through a layer that stops the child at the chosen
// step (before the call, or in the middle of a write or copy); the parent then
// kills it with SIGKILL. The file must hold its old bytes or the whole new
// ones, must open again, and a new save must complete. The test prints how
// many kills it made, how many the file survived, and how many temporary files
// the killed saves left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "editor_harness.h"
#include "fault_layer.h"
#include "save_scenarios.h"

namespace {

struct Tally {
    int kills = 0;
    int survived = 0;
    int leftovers = 0;
};
Tally tally;

// Runs the save in a child stopped at `step`, kills it, and says whether the
// stop was reached.
bool KillSaveAt(const SaveScenario& scenario, const std::filesystem::path& path, std::size_t step,
                Fault stop) {
    const pid_t child = fork();
    if (child == 0) {
        FaultLayer layer(wmeditor::DefaultFileLayer());
        IWMMetadataEditor* editor = OpenAndEdit(layer, path, scenario);
        if (!editor) _exit(2);
        layer.Arm(step, stop);
        editor->Flush();
        _exit(layer.fired() ? 3 : 0); // a stop that fired never gets here
    }
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) return false;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string KillAndCheck(const SaveScenario& scenario, const CleanSave& clean, std::size_t step,
                         Fault stop) {
    TempFolder dir;
    const auto path = dir.File("a.wma");
    WriteFile(path, scenario.original);
    if (!KillSaveAt(scenario, path, step, stop)) return "the child did not stop at the step";
    ++tally.kills;
    const Bytes after = ReadFile(path);
    std::vector<std::string> strays;
    if (!OnlyFile(dir, "a.wma", &strays)) {
        tally.leftovers += int(strays.size());
        for (const std::string& name : strays) std::filesystem::remove(dir.File(name));
    }
    if (after != scenario.original && after != clean.saved)
        return "the file is neither the old one nor the new one";
    if (!ReadBack(path, TEXT("Title")).Text()) return "the file no longer opens";
    if (SetText(path, TEXT("Title"), scenario.title) != S_OK) return "a new save fails";
    if (ReadFile(path) != clean.saved) return "a new save does not give the new file";
    return "";
}

class KillDuringSave : public testing::TestWithParam<SaveScenario> {};

TEST_P(KillDuringSave, AKillAtAnyStepLeavesTheOldFileOrTheNewOne) {
    const SaveScenario& scenario = GetParam();
    const CleanSave clean = SaveCleanly(scenario);
    const bool rewrite = std::string(scenario.name) == "Rewrite";
    for (std::size_t step = 0; step < clean.steps.size(); ++step) {
        const Op op = static_cast<Op>(clean.steps[step]);
        // Killed before the call, and after it (StopMidway: for a write or a
        // copy, when half of it is done). A kill cannot tear the in-place
        // path's one small write, which the kernel copies whole into the page
        // cache; it can cut the rewrite's writes and copies anywhere. The stop
        // after the last call stands for a kill right after the save.
        std::vector<Fault> stops = {Fault::Stop};
        if (rewrite || (op != Op::WriteAt && op != Op::CopyRange)) stops.push_back(Fault::StopMidway);
        for (Fault stop : stops) {
            const std::string problem = KillAndCheck(scenario, clean, step, stop);
            tally.survived += problem.empty();
            EXPECT_EQ(problem, "") << scenario.name << ": killed at step " << step << " "
                                   << OpName(op) << " (" << FaultName(stop) << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SavePaths, KillDuringSave, testing::ValuesIn(SaveScenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

class TallyPrinter : public testing::Environment {
    void TearDown() override {
        if (tally.kills)
            std::printf("kills: %d, survived with no damage: %d, temporary files left: %d\n",
                        tally.kills, tally.survived, tally.leftovers);
    }
};
const auto* const printer = testing::AddGlobalTestEnvironment(new TallyPrinter);

} // namespace
