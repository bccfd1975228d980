// The save paths as scenarios for the fault and kill tests.
#include "save_scenarios.h"

#include <stdexcept>

#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"

// Supplies edits that send a save down its different paths, and records what each one does when
// nothing fails. The title's length helps to pick the path: " and more" adds 9 UTF-16 units, or 18
// bytes, for the padding to take, while 3000 units need 6000 bytes in a file made without padding.
std::vector<SaveScenario> SaveScenarios() {
    return {
        {"InPlace", asf::TypicalFile(), asf::kFoldedTitle},
        {"InPlaceThroughPadding", asf::TypicalFile(400), asf::kFoldedTitle + u" and more"},
        {"Rewrite", asf::TypicalFile(), std::u16string(3000, u'R')},
    };
}

// The editor works through `layer`, which must therefore outlive it; the caller has to Release the
// editor.
IWMMetadataEditor* OpenAndEdit(wmeditor::FileLayer& layer, const std::filesystem::path& path,
                               const SaveScenario& scenario) {
    EditorHarness h(layer);
    if (FAILED(h.Open(path)) || FAILED(h.SetText(u"Title", scenario.title))) return nullptr;
    h.editor->AddRef(); // the caller's reference, open and edited
    return h.editor;
}

CleanSave SaveCleanly(const SaveScenario& scenario) {
    TempFolder dir;
    const auto path = dir.File("clean.wma");
    WriteFile(path, scenario.original);
    FaultLayer layer(wmeditor::DefaultFileLayer());
    IWMMetadataEditor* editor = OpenAndEdit(layer, path, scenario);
    if (!editor) throw std::runtime_error("the scenario's edit fails");
    // Armed with no fault, and only after the edit, so that the recorded steps are those of Flush.
    layer.Arm(0, Fault::None);
    const HRESULT flushed = editor->Flush();
    editor->Release();
    if (FAILED(flushed)) throw std::runtime_error("the scenario's save fails");
    CleanSave clean{ReadFile(path), {}};
    for (Op op : layer.steps()) clean.steps.push_back(static_cast<int>(op));
    return clean;
}

// Only names other than `name` count, so an empty folder also gives true.
bool OnlyFile(const TempFolder& dir, const std::string& name, std::vector<std::string>* strays) {
    strays->clear();
    for (const std::string& entry : dir.Names())
        if (entry != name) strays->push_back(entry);
    return strays->empty();
}
