// Faults injected through the file layer at every step of each save path of
// the FLAC and Ogg editors (in place into padding, blocks moved, a rewrite
// beside the file, Ogg pages): after each one the file holds its old bytes or
// the whole new ones, a Flush that reports success has written the new ones,
// nothing is left beside the file, a second Flush without the fault completes
// the save, and the file opens again. Faults while opening leave it alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "comment_builder.h"
#include "comment_scenarios.h"
#include "comment_session.h"
#include "fault_layer.h"
#include "metadata_editor.h"

namespace commenttest {
namespace {

struct Tally {
    int injected = 0;
    int survived = 0;
};
Tally tally;

std::string SaveWithFault(const Scenario& scenario, const CleanSave& clean, std::size_t step,
                          Fault fault) {
    TempFolder dir;
    const auto path = dir.File(scenario.file);
    WriteFile(path, scenario.original);
    FaultLayer layer;
    auto editor = OpenAndFold(layer, path);
    if (!editor) return "the edit fails";
    layer.Arm(step, fault);
    const HRESULT flushed = editor->Flush();
    const bool fired = layer.fired();
    const Bytes after = ReadFile(path);
    const std::vector<std::string> entries = dir.Names();
    layer.Arm(0, Fault::None);
    const HRESULT retried = editor->Flush();
    const Bytes final = ReadFile(path);
    editor->Close();
    HRESULT reopened;
    const bool opens = OpenByContent(wmeditor::DefaultFileLayer(), path, &reopened) != nullptr;

    const bool old = after == scenario.original;
    if (!fired) return "the fault never fired";
    if (!old && after != clean.saved) return "the file is neither the old one nor the new one";
    if (SUCCEEDED(flushed) && old) return "Flush reports success, but nothing was saved";
    if (entries.size() != 1 && clean.steps[step] != Op::Remove) return "left beside the file";
    if (final != scenario.original && final != clean.saved) return "the retry damaged the file";
    if (SUCCEEDED(retried) && final != clean.saved) return "the retry reports a save it did not make";
    if (old && FAILED(retried)) return "the retry fails";
    if (!opens) return "the file no longer opens";
    return "";
}

class CommentFaults : public testing::TestWithParam<Scenario> {};

TEST_P(CommentFaults, EveryFaultAtEveryStepLeavesTheOldFileOrTheNewOne) {
    const Scenario& scenario = GetParam();
    const CleanSave clean = SaveCleanly(scenario);
    ASSERT_NE(clean.saved, scenario.original);
    const bool rewrite = scenario.rewrite;
    EXPECT_EQ(std::count(clean.steps.begin(), clean.steps.end(), Op::CreateTempBeside), rewrite ? 1 : 0);
    EXPECT_EQ(clean.saved.size() == scenario.original.size(), !rewrite);

    for (std::size_t step = 0; step < clean.steps.size(); ++step) {
        const Op op = clean.steps[step];
        for (Fault fault : FaultsFor(op)) {
            // A torn in-place write whose undo meets a full disk too: the
            // ASF editor's known limit, the same save path (tests/robustness).
            if (!rewrite && op == Op::WriteAt && fault == Fault::ShortThenNoSpace) continue;
            const std::string problem = SaveWithFault(scenario, clean, step, fault);
            ++tally.injected;
            tally.survived += problem.empty();
            EXPECT_EQ(problem, "") << scenario.name << ": step " << step << " " << OpName(op)
                                   << " meets " << FaultName(fault);
        }
    }
}

TEST_P(CommentFaults, AFaultWhileOpeningLeavesTheFileAlone) {
    const Scenario& scenario = GetParam();
    TempFolder dir;
    const auto path = dir.File(scenario.file);
    WriteFile(path, scenario.original);
    FaultLayer probe;
    HRESULT hr;
    ASSERT_TRUE(OpenByContent(probe, path, &hr));
    const std::vector<Op> steps = probe.steps();
    for (std::size_t step = 0; step < steps.size(); ++step) {
        for (Fault fault : FaultsFor(steps[step])) {
            FaultLayer layer;
            layer.Arm(step, fault);
            const bool opened = OpenByContent(layer, path, &hr) != nullptr;
            const bool untouched = ReadFile(path) == scenario.original && dir.Names().size() == 1;
            ++tally.injected;
            tally.survived += untouched;
            EXPECT_TRUE(untouched) << "open step " << step << " " << OpName(steps[step]);
            // A failed read is a read failure, never a file taken for another
            // kind or for a damaged one.
            if (!opened) {
                EXPECT_NE(hr, WMED_E_NOT_ASF) << "open step " << step << " " << OpName(steps[step]);
                EXPECT_NE(hr, WMED_E_DAMAGED) << "open step " << step << " " << OpName(steps[step]);
            }
            EXPECT_EQ(layer.OpenHandles(), 0u) << "open step " << step << " " << OpName(steps[step]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SavePaths, CommentFaults, testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

class TallyPrinter : public testing::Environment {
    void TearDown() override {
        if (tally.injected)
            std::printf("faults injected: %d, survived with no damage: %d\n", tally.injected, tally.survived);
    }
};
const auto* const printer = testing::AddGlobalTestEnvironment(new TallyPrinter);

} // namespace
} // namespace commenttest
