// The program's compiled resources (the .res that windres makes from
// tarnwick.rc), embedded in the Linux program: there the dialog manager reads
// "DLG1" from them, as the platform reads it from the executable's resources.
#pragma once

#include <cstddef>

extern const unsigned char kEmbeddedResources[];
extern const std::size_t kEmbeddedResourcesSize;
