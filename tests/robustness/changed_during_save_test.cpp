// Another program changes the file while the editor saves it. Through the file
// layer the change is made right before each call of the save in turn. Up to
// the save's last check (the header read back before the in-place write; the
// identity check before the rename) every change must be seen: Flush fails
// with WMED_E_CHANGED_ON_DISK and the other program's file stays as it made
// it. After the last check lies the window that no check can close without
// locking; the test prints it and requires only that nothing is left behind
// and the file still opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "asf_builder.h"
#include "fault_layer.h"
#include "save_scenarios.h"

namespace fs = std::filesystem;

namespace {

using asf_guids::kStreamPropertiesObject;

enum class Kind { FlipHeaderByte, AppendByte, ReplaceByCopy };
const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::FlipHeaderByte: return "a header byte changed";
    case Kind::AppendByte: return "a byte appended";
    case Kind::ReplaceByCopy: return "replaced by a copy";
    }
    return "?";
}

// Makes the change; returns the file as the other program left it.
Bytes Change(Kind kind, const fs::path& path) {
    Bytes bytes = ReadFile(path);
    switch (kind) {
    case Kind::FlipHeaderByte: {
        // A byte of the Stream Properties' audio format: the header still parses.
        const std::size_t at = asf::Find(bytes, kStreamPropertiesObject, 30) + 24 + 54 + 8;
        bytes[at] ^= 0x5A;
        const int fd = open(path.c_str(), O_WRONLY);
        pwrite(fd, &bytes[at], 1, off_t(at));
        close(fd);
        break;
    }
    case Kind::AppendByte: {
        bytes.push_back(0x77);
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        write(fd, &bytes.back(), 1);
        close(fd);
        break;
    }
    case Kind::ReplaceByCopy:
        WriteFile(path.string() + ".copy", bytes);
        fs::rename(path.string() + ".copy", path);
        break;
    }
    return bytes;
}

std::size_t LastBefore(const std::vector<int>& steps, Op op, std::size_t before) {
    for (std::size_t i = before; i-- > 0;)
        if (steps[i] == int(op)) return i;
    return 0;
}
std::size_t First(const std::vector<int>& steps, Op op) {
    return std::size_t(std::find(steps.begin(), steps.end(), int(op)) - steps.begin());
}

// The last call before which the change is still seen.
std::size_t LastCheck(const SaveScenario& scenario, const std::vector<int>& steps, Kind kind) {
    const bool rewrite = std::string(scenario.name) == "Rewrite";
    // The header is read back last before the write (in place) or before the
    // identity check of the target (rewrite).
    const std::size_t commit = rewrite ? First(steps, Op::StatPath) : First(steps, Op::WriteAt);
    const std::size_t lastRead = LastBefore(steps, Op::ReadAt, commit);
    switch (kind) {
    case Kind::FlipHeaderByte: return lastRead;
    case Kind::AppendByte: return LastBefore(steps, Op::Stat, lastRead);
    case Kind::ReplaceByCopy: return rewrite ? commit : First(steps, Op::OpenWrite);
    }
    return 0;
}

class ChangedDuringSave : public testing::TestWithParam<SaveScenario> {};

TEST_P(ChangedDuringSave, AChangeBeforeTheLastCheckIsSeenAndNothingIsWritten) {
    const SaveScenario& scenario = GetParam();
    const CleanSave clean = SaveCleanly(scenario);
    for (Kind kind : {Kind::FlipHeaderByte, Kind::AppendByte, Kind::ReplaceByCopy}) {
        const std::size_t lastCheck = LastCheck(scenario, clean.steps, kind);
        for (std::size_t step = 0; step < clean.steps.size(); ++step) {
            SCOPED_TRACE(testing::Message() << scenario.name << ", " << KindName(kind)
                                            << " before step " << step << " "
                                            << OpName(Op(clean.steps[step])));
            TempFolder dir;
            const auto path = dir.File("a.wma");
            WriteFile(path, scenario.original);
            FaultLayer layer(wmeditor::DefaultFileLayer());
            IWMMetadataEditor* editor = OpenAndEdit(layer, path, scenario);
            ASSERT_NE(editor, nullptr);
            Bytes changed;
            layer.ArmAction(step, [&] { changed = Change(kind, path); });
            const HRESULT flushed = editor->Flush();
            editor->Release();
            ASSERT_TRUE(layer.fired());
            std::vector<std::string> strays;
            EXPECT_TRUE(OnlyFile(dir, "a.wma", &strays));
            if (step <= lastCheck) {
                EXPECT_EQ(flushed, WMED_E_CHANGED_ON_DISK);
                EXPECT_EQ(ReadFile(path), changed);
            } else {
                std::printf("%s, %s before step %zu (%s): not seen; %s\n", scenario.name,
                            KindName(kind), step, OpName(Op(clean.steps[step])),
                            ReadFile(path) == changed ? "the other program's file stands"
                                                      : "the save went over the change");
            }
            IWMMetadataEditor* reader = nullptr;
            ASSERT_EQ(WMCreateEditor(&reader), S_OK);
            EXPECT_EQ(reader->Open(Wide(path).c_str()), S_OK);
            reader->Release();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SavePaths, ChangedDuringSave, testing::ValuesIn(SaveScenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
