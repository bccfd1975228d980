// The file between Open and its save: the read handle that Open leaves open,
// and what is known of the file, kept here alone (the header's document asks
// it for the file's size). Open looks at the file's state only when the
// header needs its size; its type, identity and true size come from one Stat
// of the held handle the first time something needs them.
#pragma once

#include <windows.h>

#include "file_layer.h"

namespace wmeditor {

struct OpenedFile {
    FileHandle handle = kNoHandle; // held from Open until the file is identified, or Close
    FileStat stat;                 // whole once `identified`; before that only `size`
    bool identified = false;       // a Stat gave the file's type, identity and true size
    bool sizeExact = false;        // stat.size is the file's size, not only a lower bound
};

// Takes the file's type, identity and true size by a Stat of the held handle,
// then closes it; does nothing once the file is identified. A failed Stat is
// `failure` with the system's cause, a file that is not regular
// WMED_E_NOT_REGULAR_FILE, and one whose size is no longer what Open read
// WMED_E_CHANGED_ON_DISK. On failure the handle stays open for another try.
HRESULT IdentifyFile(FileLayer& layer, OpenedFile* file, HRESULT failure);

// Closes the held handle, if any, and forgets the file.
void ForgetFile(FileLayer& layer, OpenedFile* file);

} // namespace wmeditor
