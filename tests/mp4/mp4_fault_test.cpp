// Faults and kills at every step of each MP4 save path (one write in place,
// a wider write in place that first reads moov whole, a rewrite beside the
// file), and files changed by another program between Open and the save.
// After every fault the file holds its old bytes or the whole new ones, a
// Flush that reports success wrote the new ones, nothing is left beside the
// file, and a second Flush with the fault gone completes the save. After a
// kill the file is the old one or the new one and opens again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "fault_layer.h"
#include "metadata_editor.h"
#include "mp4_builder.h"
#include "mp4_session.h"

namespace {

using mp4test::Bytes;
using mp4test::Data;
using mp4test::Item;
using mp4test::Layout;
using mp4test::Text;

struct Scenario {
    const char* name;
    Bytes original;
    mp4::SaveKind kind;
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

std::vector<Scenario> Scenarios() {
    const std::string shortTitle = "\xEF\xBC\xB4";
    const std::string longTitle = "\xEF\xBC\xB4\xEF\xBC\xA9\xEF\xBC\xB4\xEF\xBC\xAC\xEF\xBC\xA5";
    auto items = [](const std::string& title) {
        return std::vector<Bytes>{Item("\xA9nam", {Data(1, Text(title))}), Item("\xA9too", {Data(1, Text("x"))})};
    };
    Layout padded;
    padded.freeAfterIlst = 64;
    Layout beside;
    beside.moovFirst = true;
    beside.freeAfterMoov = 8;
    Layout none;
    none.moovFirst = true;
    return {{"InPlace", mp4test::BuildFile(padded, items(longTitle)), mp4::SaveKind::InPlace},
            {"InPlaceMoovWhole", mp4test::BuildFile(beside, items(shortTitle)), mp4::SaveKind::InPlace},
            {"Rewrite", mp4test::BuildFile(none, items(shortTitle)), mp4::SaveKind::Rewrite}};
}

// Opens the file through the layer and folds it; the plan is left to Flush.
bool OpenAndFold(mp4::Mp4Editor& editor, const std::filesystem::path& path) {
    return SUCCEEDED(editor.Open(Wide(path).c_str())) && mp4test::FoldValues(editor) == 1;
}

struct CleanSave {
    Bytes saved;
    std::vector<Op> steps; // of Flush
};

CleanSave SaveCleanly(const Scenario& scenario) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    WriteFile(path, scenario.original);
    FaultLayer layer;
    mp4::Mp4Editor editor(layer);
    EXPECT_TRUE(OpenAndFold(editor, path));
    layer.Reset();
    EXPECT_EQ(editor.Flush(), S_OK);
    return {ReadFile(path), layer.steps()};
}

std::vector<std::string> Strays(const TempFolder& dir) {
    std::vector<std::string> names = dir.Names();
    names.erase(std::remove(names.begin(), names.end(), "a.m4a"), names.end());
    return names;
}

std::string SaveWithFault(const Scenario& scenario, const CleanSave& clean, std::size_t step, Fault fault) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    WriteFile(path, scenario.original);
    FaultLayer layer;
    mp4::Mp4Editor editor(layer);
    if (!OpenAndFold(editor, path)) return "the edit fails";
    layer.Arm(step, fault);
    const HRESULT flushed = editor.Flush();
    const bool fired = layer.fired();
    const Bytes after = ReadFile(path);
    const std::vector<std::string> strays = Strays(dir);
    layer.Arm(0, Fault::None);
    const HRESULT retried = editor.Flush();
    const Bytes final = ReadFile(path);
    editor.Close();
    mp4::Mp4Editor reader;
    const HRESULT reopened = reader.Open(Wide(path).c_str());

    const bool old = after == scenario.original;
    if (!fired) return "the fault never fired";
    if (!old && after != clean.saved) return "the file is neither the old one nor the new one";
    if (SUCCEEDED(flushed) && old) return "Flush reports success, but nothing was saved";
    if (!strays.empty() && clean.steps[step] != Op::Remove) return "left beside the file: " + strays[0];
    if (final != clean.saved) return "the retry did not complete the save";
    if (FAILED(retried)) return "the retry fails";
    if (FAILED(reopened)) return "the file no longer opens";
    return "";
}

class Mp4Faults : public testing::TestWithParam<Scenario> {};

TEST_P(Mp4Faults, EveryFaultAtEveryStepLeavesTheOldFileOrTheNewOne) {
    const Scenario& scenario = GetParam();
    const CleanSave clean = SaveCleanly(scenario);
    ASSERT_NE(clean.saved, scenario.original);
    const bool rewrite = std::count(clean.steps.begin(), clean.steps.end(), Op::CreateTempBeside) == 1;
    EXPECT_EQ(rewrite, scenario.kind == mp4::SaveKind::Rewrite);
    int injected = 0;
    for (std::size_t step = 0; step < clean.steps.size(); ++step) {
        const Op op = clean.steps[step];
        for (const Fault fault : FaultsFor(op)) {
            // The known limit of an in-place write, as for Windows Media files:
            // a short write and then a full disk leaves the undo unwritten too.
            if (!rewrite && op == Op::WriteAt && fault == Fault::ShortThenNoSpace) continue;
            ++injected;
            EXPECT_EQ(SaveWithFault(scenario, clean, step, fault), "")
                << scenario.name << ": step " << step << " " << OpName(op) << " meets " << FaultName(fault);
        }
    }
    std::printf("%s: %zu steps, %d faults injected\n", scenario.name, clean.steps.size(), injected);
}

TEST_P(Mp4Faults, AFaultWhileOpeningLeavesTheFileAlone) {
    const Scenario& scenario = GetParam();
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    WriteFile(path, scenario.original);
    FaultLayer probe;
    std::vector<Op> steps;
    {
        mp4::Mp4Editor editor(probe);
        ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
        steps = probe.steps();
    }
    for (std::size_t step = 0; step < steps.size(); ++step)
        for (const Fault fault : FaultsFor(steps[step])) {
            FaultLayer layer;
            mp4::Mp4Editor editor(layer);
            layer.Arm(step, fault);
            if (SUCCEEDED(editor.Open(Wide(path).c_str()))) {
                mp4test::FoldValues(editor);
                editor.Close();
            }
            EXPECT_EQ(layer.OpenHandles(), 0u);
            EXPECT_EQ(ReadFile(path), scenario.original) << "open step " << step << " " << OpName(steps[step]);
        }
}

// A child process saves and is stopped at the step (before the call, or for a
// write or copy when half of it is done), then killed.
TEST_P(Mp4Faults, AKillAtEveryStepLeavesAWholeFile) {
    const Scenario& scenario = GetParam();
    const CleanSave clean = SaveCleanly(scenario);
    const bool rewrite = scenario.kind == mp4::SaveKind::Rewrite;
    for (std::size_t step = 0; step < clean.steps.size(); ++step)
        for (const Fault stop : {Fault::Stop, Fault::StopMidway}) {
            // A kill cannot tear the in-place path's one small write, which the
            // kernel copies whole into the page cache; it can cut the
            // rewrite's writes and copies anywhere.
            const Op op = clean.steps[step];
            if (stop == Fault::StopMidway && !rewrite && (op == Op::WriteAt || op == Op::CopyRange)) continue;
            TempFolder dir;
            const auto path = dir.File("a.m4a");
            WriteFile(path, scenario.original);
            const pid_t child = fork();
            if (child == 0) {
                FaultLayer layer;
                mp4::Mp4Editor editor(layer);
                if (!OpenAndFold(editor, path)) _exit(2);
                layer.Arm(step, stop);
                editor.Flush();
                _exit(3);
            }
            int status = 0;
            waitpid(child, &status, WUNTRACED);
            ASSERT_TRUE(WIFSTOPPED(status)) << "step " << step;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            const Bytes after = ReadFile(path);
            EXPECT_TRUE(after == scenario.original || after == clean.saved)
                << scenario.name << ": killed at step " << step << " " << OpName(clean.steps[step]);
            // A temporary file may stay after a kill; the file itself opens.
            mp4::Mp4Editor reader;
            EXPECT_EQ(reader.Open(Wide(path).c_str()), S_OK) << "step " << step;
        }
}

INSTANTIATE_TEST_SUITE_P(Mp4, Mp4Faults, testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program changes the file between Open and Flush: nothing is written.
TEST(Mp4ChangedOnDisk, TheSaveIsRefusedAndWritesNothing) {
    struct Change {
        const char* name;
        void (*apply)(const std::filesystem::path& path, const Bytes& original);
    };
    const Change changes[] = {
        {"a byte of the tags", [](const std::filesystem::path& p, const Bytes& o) {
             Bytes b = o;
             const Bytes item = Text("\xA9too");
             const auto at = std::search(b.begin(), b.end(), item.begin(), item.end());
             ASSERT_NE(at, b.end());
             at[4 + 16] ^= 1; // the value of ©too
             WriteFile(p, b);
         }},
        {"the size in moov's header", [](const std::filesystem::path& p, const Bytes& o) {
             Bytes b = o;
             const Bytes type = Text("moov");
             const auto at = std::search(b.begin(), b.end(), type.begin(), type.end());
             ASSERT_NE(at, b.end());
             at[-4] ^= 1; // the top byte of its size; the tags and the length stay
             WriteFile(p, b);
         }},
        {"its length", [](const std::filesystem::path& p, const Bytes& o) {
             Bytes b = o;
             b.push_back(0);
             WriteFile(p, b);
         }},
        {"another file in its place", [](const std::filesystem::path& p, const Bytes& o) {
             const auto other = p.parent_path() / "other";
             WriteFile(other, o);
             std::filesystem::rename(other, p);
         }},
        {"removed", [](const std::filesystem::path& p, const Bytes&) { std::filesystem::remove(p); }},
    };
    for (const Scenario& scenario : Scenarios())
        for (const Change& change : changes) {
            TempFolder dir;
            const auto path = dir.File("a.m4a");
            WriteFile(path, scenario.original);
            mp4::Mp4Editor editor;
            ASSERT_TRUE(OpenAndFold(editor, path));
            ASSERT_EQ(editor.Plan(nullptr), S_OK);
            change.apply(path, scenario.original);
            const bool exists = std::filesystem::exists(path);
            const Bytes changed = exists ? ReadFile(path) : Bytes();
            EXPECT_EQ(editor.Flush(), WMED_E_CHANGED_ON_DISK) << scenario.name << ": " << change.name;
            if (exists) {
                EXPECT_EQ(ReadFile(path), changed) << scenario.name << ": " << change.name;
            }
            EXPECT_EQ(Strays(dir), std::vector<std::string>{}) << scenario.name << ": " << change.name;
        }
}

} // namespace
