// Editor sessions for the tests: open a FLAC or Ogg file by its content, fold
// its title, album and album artist fields as tarnwick-fold does, save.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "comment_editor.h"
#include "file_layer.h"

namespace commenttest {

// The editor of the file's format, opened; null (and `*hr` says why) if none opens it.
std::unique_ptr<vorbis::CommentEditor> OpenByContent(wmeditor::FileLayer& layer,
                                                     const std::filesystem::path& path, HRESULT* hr);

// Folds every field of the folded names; returns how many changed.
int FoldFields(vorbis::CommentEditor& editor);

// Opens, folds and flushes; the first failure, or S_OK.
HRESULT FoldFile(wmeditor::FileLayer& layer, const std::filesystem::path& path);

// The value of the first field named `name` (any case), or "(none)".
std::string ValueOf(const vorbis::CommentEditor& editor, const std::string& name);

} // namespace commenttest
