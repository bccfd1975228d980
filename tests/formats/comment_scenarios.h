// The save paths of the FLAC and Ogg editors as test scenarios (in place into
// padding, blocks moved, a rewrite beside the file, a packet over pages,
// Opus), each with a clean save's result and its file-layer steps.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "comment_editor.h"
#include "fault_layer.h"
#include "temp_folder.h"

namespace commenttest {

struct Scenario {
    const char* name;
    const char* file; // its name in the test's folder
    Bytes original;
    bool rewrite;     // the save writes a new file beside it
};
std::vector<Scenario> Scenarios();

// The file at `path` opened through `layer` and folded; null if it does not
// open or has nothing to fold.
std::unique_ptr<vorbis::CommentEditor> OpenAndFold(FaultLayer& layer, const std::filesystem::path& path);

struct CleanSave {
    Bytes saved;
    std::vector<Op> steps; // of Flush
};
CleanSave SaveCleanly(const Scenario& scenario);

} // namespace commenttest
