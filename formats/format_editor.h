// The editor that tarnwick-fold's passes use for every format: one
// IWMMetadataEditor whose Open decides the file's format by its content (an
// ASF Header Object, FLAC's "fLaC" (after any ID3v2 tag), an Ogg page of a
// Vorbis or Opus stream, an ID3v2 tag or an MPEG audio frame at its start, or
// the atoms of an MP4 file) and
// hands every later call, and every interface asked for, to that format's
// editor. A file of no known format is WMED_E_NOT_ASF (not a media file).
// The dialog does not use it: its editor opens Windows Media files only.
#pragma once

#include <windows.h>

#include "metadata_editor.h"

namespace wmeditor {
class FileLayer;
}

// Creates the editor with no file open, over `layer` (which must outlive it).
// *editor holds one reference.
HRESULT CreateFormatEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor);
HRESULT CreateFormatEditor(IWMMetadataEditor** editor);
