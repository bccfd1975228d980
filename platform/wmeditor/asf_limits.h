// The largest headers the editor takes. A file beyond any of these is refused
// at Open with WMED_E_LIMIT and never written. Each limit is far above what
// real encoders and tag editors produce, and keeps memory and time per file
// bounded for hostile input.
#pragma once

#include <cstddef>

namespace wmeditor {

// The largest Header Object read into memory, in bytes (its Object Size field).
// Real headers are a few KiB; one with embedded cover art may reach some MiB.
inline constexpr std::size_t kMaxHeaderBytes = 64u * 1024 * 1024;

// The most objects: the Header Object's children plus the children of every
// Header Extension Object, counted together.
inline constexpr std::size_t kMaxObjects = 1024;

// The most attributes: Extended Content descriptors plus Metadata and Metadata
// Library description records, over all objects. The five Content Description
// fields are not counted.
inline constexpr std::size_t kMaxAttributes = 16384;

} // namespace wmeditor
