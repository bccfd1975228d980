// The save paths as scenarios for the fault and kill tests: a file, an edit,
// and the bytes the file holds once the edit is saved.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "file_layer.h"
#include "metadata_editor.h"
#include "temp_folder.h"

struct SaveScenario {
    const char* name;
    Bytes original;
    std::u16string title; // the new "Title"
};

inline void PrintTo(const SaveScenario& scenario, std::ostream* out) { *out << scenario.name; }

// In place (the fold keeps the length), in place with a Padding Object taking
// the growth, and the rewrite (no padding to take it).
std::vector<SaveScenario> SaveScenarios();

// Opens `path` through `layer` and sets the scenario's title; the editor is
// returned open and ready to Flush. Null on failure.
IWMMetadataEditor* OpenAndEdit(wmeditor::FileLayer& layer, const std::filesystem::path& path,
                               const SaveScenario& scenario);

// The bytes after a clean save of the scenario, and the layer calls of its Flush.
struct CleanSave {
    Bytes saved;
    std::vector<int> steps; // Op values, in order
};
CleanSave SaveCleanly(const SaveScenario& scenario);

// True if the folder holds only `name`; otherwise the stray names go to `strays`.
bool OnlyFile(const TempFolder& dir, const std::string& name, std::vector<std::string>* strays);
