// A failed read or save carries the cause the file layer gave, at every step
// where the system can give one, and the file keeps its bytes.
#include <gtest/gtest.h>

#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"

namespace editortest {
namespace {

using namespace asf;

struct CauseOf {
    Fault fault;
    unsigned cause;
};

const CauseOf kCauses[] = {
    {Fault::AccessDenied, WMED_CAUSE_ACCESS_DENIED}, {Fault::NotPermitted, WMED_CAUSE_NOT_PERMITTED},
    {Fault::ReadOnly, WMED_CAUSE_READ_ONLY},         {Fault::InUse, WMED_CAUSE_IN_USE},
    {Fault::NoSpace, WMED_CAUSE_DISK_FULL},          {Fault::DeviceError, WMED_CAUSE_DEVICE_ERROR},
    {Fault::IoError, WMED_CAUSE_NONE},
};

// Where the fault is met: at Open, or in the save that a title of that
// length takes (the same length: in place; longer: the rewrite).
struct Step {
    const char* call;
    bool atOpen;
    const char16_t* title;
};

const Step kSteps[] = {
    {"OpenRead", true, u""},          {"ReadAt", true, u""},
    {"Stat", false, u"B title"}, // of the handle Open left open: the file's identity
    {"OpenWrite", false, u"B title"}, {"WriteAt", false, u"B title"},
    {"OpenWrite", false, u"A title that no padding can take"},
    {"CreateTempBeside", false, u"A title that no padding can take"},
    {"WriteAt", false, u"A title that no padding can take"},
    {"Sync", false, u"A title that no padding can take"},
    {"StatPath", false, u"A title that no padding can take"},
    {"RenameOver", false, u"A title that no padding can take"},
};

TEST(FailureCause, EveryStepCarriesTheSystemsCause) {
    for (const Step& step : kSteps) {
        for (const CauseOf& c : kCauses) {
            SCOPED_TRACE(std::string(step.call) + (step.atOpen ? " at Open, " : " in Flush, ") +
                         FaultName(c.fault));
            TempFolder folder;
            const std::string path = folder.File("a.wma");
            const Bytes original = SimpleFile({ContentDescription(Utf16(u"A title"))}, 5000);
            WriteFile(path, original);
            FaultLayer layer;
            EditorHarness h(layer);
            if (step.atOpen) {
                layer.ArmCall(step.call, 1, c.fault);
                EXPECT_EQ(h.Open(path), WMED_WITH_CAUSE(WMED_E_CANNOT_READ, c.cause));
                continue;
            }
            ASSERT_EQ(h.Open(path), S_OK);
            ASSERT_EQ(h.SetText(u"Title", step.title), S_OK);
            layer.ArmCall(step.call, 1, c.fault);
            const HRESULT flushed = h.Flush();
            EXPECT_EQ(flushed, WMED_WITH_CAUSE(WMED_E_WRITE, c.cause));
            EXPECT_EQ(WmedFailure(flushed), WMED_E_WRITE);
            EXPECT_EQ(WmedCause(flushed), c.cause);
            EXPECT_EQ(ReadFile(path), original);
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.wma"});
        }
    }
}

TEST(FailureCause, OtherResultsHaveNone) {
    for (HRESULT hr : {S_OK, E_FAIL, E_OUTOFMEMORY, WMED_E_DAMAGED, WMED_E_CHANGED_ON_DISK}) {
        EXPECT_EQ(WmedFailure(hr), hr);
        EXPECT_EQ(WmedCause(hr), static_cast<unsigned>(WMED_CAUSE_NONE));
    }
}

} // namespace
} // namespace editortest
