// Faults injected through the editor's file layer at every step of each save
// path: each call of a clean save, in turn, fails with EIO, ENOSPC or EACCES,
// or is cut short. After every one the file holds its old bytes or the whole
// new ones, a Flush that reports success has written the new ones, nothing is
// left beside the file, a second Flush with the fault gone completes the save,
// and the file opens again. The test prints how many faults it injected and
// how many the file survived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "asf_editor.h"
#include "fault_layer.h"
#include "save_scenarios.h"

namespace {

struct Tally {
    int injected = 0;
    int survived = 0; // the old file or the whole new one
    int torn = 0;     // the known limit below
};
Tally tally;

bool Contains(const std::vector<int>& steps, Op op) {
    return std::find(steps.begin(), steps.end(), static_cast<int>(op)) != steps.end();
}

// One save with one fault; returns what went wrong, empty if nothing did.
std::string SaveWithFault(const SaveScenario& scenario, const CleanSave& clean, std::size_t step,
                          Fault fault) {
    TempFolder dir;
    const auto path = dir.File("a.wma");
    WriteFile(path, scenario.original);
    FaultLayer layer(wmeditor::DefaultFileLayer());
    IWMMetadataEditor* editor = OpenAndEdit(layer, path, scenario);
    if (!editor) return "the edit fails";
    layer.Arm(step, fault);
    const HRESULT flushed = editor->Flush();
    const bool fired = layer.fired();
    const Bytes after = ReadFile(path);
    std::vector<std::string> strays;
    const bool alone = OnlyFile(dir, "a.wma", &strays);

    layer.Arm(0, Fault::None);
    const HRESULT retried = editor->Flush();
    const Bytes final = ReadFile(path);
    editor->Close();
    editor->Release();

    IWMMetadataEditor* reader = nullptr;
    WMCreateEditor(&reader);
    const HRESULT reopened = reader->Open(Wide(path).c_str());
    reader->Release();

    const bool old = after == scenario.original;
    if (!fired) return "the fault never fired";
    if (!old && after != clean.saved) return "the file is neither the old one nor the new one";
    if (SUCCEEDED(flushed) && old) return "Flush reports success, but nothing was saved";
    // A temporary file whose removal was the failing call may stay.
    if (!alone && static_cast<Op>(clean.steps[step]) != Op::Remove)
        return "left beside the file: " + strays[0];
    if (final != scenario.original && final != clean.saved) return "the retry damaged the file";
    if (SUCCEEDED(retried) && final != clean.saved) return "the retry reports a save it did not make";
    if (old && FAILED(retried)) return "the retry fails";
    if (FAILED(reopened)) return "the file no longer opens";
    return "";
}

// The one fault that the in-place path cannot survive whole: its single write
// comes back short and the disk is then full, so the undo of the written part
// fails as well (on a copy-on-write file system an overwrite needs new space).
// The test below states what holds in that case.
bool TornByDesign(const SaveScenario& scenario, Op op, Fault fault) {
    return std::string(scenario.name) != "Rewrite" && op == Op::WriteAt &&
           fault == Fault::ShortThenNoSpace;
}

class FaultMatrix : public testing::TestWithParam<SaveScenario> {};

TEST_P(FaultMatrix, EveryFaultAtEveryStepLeavesTheOldFileOrTheNewOne) {
    const SaveScenario& scenario = GetParam();
    const CleanSave clean = SaveCleanly(scenario);
    ASSERT_NE(clean.saved, scenario.original);
    // The scenario takes the path it names.
    EXPECT_EQ(Contains(clean.steps, Op::CreateTempBeside), std::string(scenario.name) == "Rewrite");

    for (std::size_t step = 0; step < clean.steps.size(); ++step) {
        const Op op = static_cast<Op>(clean.steps[step]);
        for (Fault fault : FaultsFor(op)) {
            if (TornByDesign(scenario, op, fault)) continue;
            const std::string problem = SaveWithFault(scenario, clean, step, fault);
            ++tally.injected;
            tally.survived += problem.empty();
            EXPECT_EQ(problem, "") << scenario.name << ": step " << step << " " << OpName(op)
                                   << " meets " << FaultName(fault);
        }
    }
}

// When the in-place write is torn and its undo fails too, Flush fails and the
// file differs from the old one only inside the span the save was writing.
TEST(FaultMatrixLimit, ATornInPlaceWriteStaysInsideTheSpanBeingWritten) {
    for (const SaveScenario& scenario : SaveScenarios()) {
        if (std::string(scenario.name) == "Rewrite") continue;
        const CleanSave clean = SaveCleanly(scenario);
        const auto write = std::find(clean.steps.begin(), clean.steps.end(), int(Op::WriteAt));
        ASSERT_NE(write, clean.steps.end());
        TempFolder dir;
        const auto path = dir.File("a.wma");
        WriteFile(path, scenario.original);
        FaultLayer layer(wmeditor::DefaultFileLayer());
        IWMMetadataEditor* editor = OpenAndEdit(layer, path, scenario);
        ASSERT_NE(editor, nullptr);
        layer.Arm(std::size_t(write - clean.steps.begin()), Fault::ShortThenNoSpace);
        EXPECT_TRUE(FAILED(editor->Flush())) << scenario.name;
        editor->Release();
        ++tally.injected;
        ++tally.torn;

        // The span: from the first to the last byte that a clean save changes.
        const Bytes& old = scenario.original;
        const Bytes after = ReadFile(path);
        ASSERT_EQ(after.size(), old.size());
        std::size_t first = 0, end = old.size();
        while (old[first] == clean.saved[first]) ++first;
        while (old[end - 1] == clean.saved[end - 1]) --end;
        for (std::size_t i = 0; i < old.size(); ++i)
            if (i < first || i >= end) ASSERT_EQ(after[i], old[i]) << scenario.name << " at " << i;
            else ASSERT_TRUE(after[i] == old[i] || after[i] == clean.saved[i]) << scenario.name;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.wma"});
    }
}

// A fault while the file is opened and read: Open fails or succeeds, and the
// file is never touched.
TEST_P(FaultMatrix, AFaultWhileOpeningLeavesTheFileAlone) {
    const SaveScenario& scenario = GetParam();
    TempFolder dir;
    const auto path = dir.File("a.wma");
    WriteFile(path, scenario.original);
    FaultLayer probe(wmeditor::DefaultFileLayer());
    IWMMetadataEditor* editor = nullptr;
    ASSERT_EQ(wmeditor::CreateAsfEditor(probe, &editor), S_OK);
    probe.Arm(0, Fault::None);
    ASSERT_EQ(editor->Open(Wide(path).c_str()), S_OK);
    const std::vector<Op> steps = probe.steps();
    editor->Release();

    for (std::size_t step = 0; step < steps.size(); ++step) {
        for (Fault fault : FaultsFor(steps[step])) {
            FaultLayer layer(wmeditor::DefaultFileLayer());
            ASSERT_EQ(wmeditor::CreateAsfEditor(layer, &editor), S_OK);
            layer.Arm(step, fault);
            if (SUCCEEDED(editor->Open(Wide(path).c_str()))) editor->Close();
            editor->Release();
            const bool untouched = ReadFile(path) == scenario.original && dir.Names().size() == 1;
            ++tally.injected;
            tally.survived += untouched;
            EXPECT_TRUE(untouched) << "open step " << step << " " << OpName(steps[step])
                                   << " meets " << FaultName(fault);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SavePaths, FaultMatrix, testing::ValuesIn(SaveScenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

class TallyPrinter : public testing::Environment {
    void TearDown() override {
        if (tally.injected)
            std::printf("faults injected: %d, survived with no damage: %d, torn in-place writes "
                        "whose undo also failed: %d\n",
                        tally.injected, tally.survived, tally.torn);
    }
};
const auto* const printer = testing::AddGlobalTestEnvironment(new TallyPrinter);

} // namespace
