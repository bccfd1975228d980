#include "save_scenarios.h"

#include <stdexcept>

#include "asf_builder.h"
#include "asf_editor.h"
#include "faulty_layer.h"

std::vector<SaveScenario> SaveScenarios() {
    return {
        {"InPlace", asf::TypicalFile(), asf::kFoldedTitle},
        {"InPlaceThroughPadding", asf::TypicalFile(400), asf::kFoldedTitle + u" and more"},
        {"Rewrite", asf::TypicalFile(), std::u16string(3000, u'R')},
    };
}

IWMMetadataEditor* OpenAndEdit(wmeditor::FileLayer& layer, const std::filesystem::path& path,
                               const SaveScenario& scenario) {
    IWMMetadataEditor* editor = nullptr;
    if (FAILED(wmeditor::CreateAsfEditor(layer, &editor))) return nullptr;
    IWMHeaderInfo3* info = nullptr;
    const std::u16string wide = Wide(path);
    const std::u16string value = scenario.title + u'\0';
    const bool ok =
        SUCCEEDED(editor->Open(wide.c_str())) &&
        SUCCEEDED(editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info))) &&
        SUCCEEDED(info->SetAttribute(0, TEXT("Title"), WMT_TYPE_STRING,
                                     reinterpret_cast<const BYTE*>(value.data()),
                                     static_cast<WORD>(value.size() * 2)));
    if (info) info->Release();
    if (!ok) {
        editor->Release();
        return nullptr;
    }
    return editor;
}

CleanSave SaveCleanly(const SaveScenario& scenario) {
    TempDir dir;
    const auto path = dir / "clean.wma";
    WriteFile(path, scenario.original);
    FaultyLayer layer(wmeditor::DefaultFileLayer());
    IWMMetadataEditor* editor = OpenAndEdit(layer, path, scenario);
    if (!editor) throw std::runtime_error("the scenario's edit fails");
    layer.Arm(0, Fault::None);
    const HRESULT flushed = editor->Flush();
    editor->Release();
    if (FAILED(flushed)) throw std::runtime_error("the scenario's save fails");
    CleanSave clean{ReadFile(path), {}};
    for (Op op : layer.steps()) clean.steps.push_back(static_cast<int>(op));
    return clean;
}

bool OnlyFile(const TempDir& dir, const std::string& name, std::vector<std::string>* strays) {
    strays->clear();
    for (const std::string& entry : dir.Entries())
        if (entry != name) strays->push_back(entry);
    return strays->empty();
}
