// A process killed at each step of each save of the FLAC and Ogg editors: a
// child opens the file, folds it and flushes through a layer that stops it at
// the chosen step (before the call, or in the middle of a write or copy); the
// parent kills it with SIGKILL. The file must hold its old bytes or the whole
// new ones, open again, and fold to the new ones in a new save. The test
// prints how many kills it made, how many the file survived, and how many
// temporary files the killed saves left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "comment_scenarios.h"
#include "comment_session.h"

namespace commenttest {
namespace {

struct Tally {
    int kills = 0;
    int survived = 0;
    int leftovers = 0;
};
Tally tally;

bool KillSaveAt(const std::filesystem::path& path, std::size_t step, Fault stop) {
    const pid_t child = fork();
    if (child == 0) {
        FaultLayer layer;
        auto editor = OpenAndFold(layer, path);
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

std::string KillAndCheck(const Scenario& scenario, const CleanSave& clean, std::size_t step, Fault stop) {
    TempFolder dir;
    const auto path = dir.File(scenario.file);
    WriteFile(path, scenario.original);
    if (!KillSaveAt(path, step, stop)) return "the child did not stop at the step";
    ++tally.kills;
    const Bytes after = ReadFile(path);
    for (const std::string& name : dir.Names())
        if (name != scenario.file) {
            ++tally.leftovers;
            std::filesystem::remove(dir.File(name));
        }
    if (after != scenario.original && after != clean.saved) return "the file is neither the old one nor the new one";
    HRESULT hr;
    if (!OpenByContent(wmeditor::DefaultFileLayer(), path, &hr)) return "the file no longer opens";
    if (FoldFile(wmeditor::DefaultFileLayer(), path) != S_OK) return "a new save fails";
    if (ReadFile(path) != clean.saved) return "a new save does not give the new file";
    return "";
}

class KillDuringCommentSave : public testing::TestWithParam<Scenario> {};

TEST_P(KillDuringCommentSave, AKillAtAnyStepLeavesTheOldFileOrTheNewOne) {
    const Scenario& scenario = GetParam();
    const CleanSave clean = SaveCleanly(scenario);
    for (std::size_t step = 0; step < clean.steps.size(); ++step) {
        const Op op = clean.steps[step];
        // Before the call, and after it (for a write or copy, half done). The
        // in-place path's one small write reaches the page cache whole, as in
        // the ASF editor's kill test.
        std::vector<Fault> stops = {Fault::Stop};
        if (scenario.rewrite || (op != Op::WriteAt && op != Op::CopyRange)) stops.push_back(Fault::StopMidway);
        for (Fault stop : stops) {
            const std::string problem = KillAndCheck(scenario, clean, step, stop);
            tally.survived += problem.empty();
            EXPECT_EQ(problem, "") << scenario.name << ": killed at step " << step << " " << OpName(op) << " ("
                                   << FaultName(stop) << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SavePaths, KillDuringCommentSave, testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

class TallyPrinter : public testing::Environment {
    void TearDown() override {
        if (tally.kills)
            std::printf("kills: %d, survived with no damage: %d, temporary files left: %d\n", tally.kills,
                        tally.survived, tally.leftovers);
    }
};
const auto* const printer = testing::AddGlobalTestEnvironment(new TallyPrinter);

} // namespace
} // namespace commenttest
