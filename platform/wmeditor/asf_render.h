// Making new header bytes from old ones. A change is a splice: a range of the
// header is replaced by new bytes, and every size field that covers the range
// grows or shrinks with it. Bytes outside the range are copied as they are, so
// every object not changed stays byte for byte, unknown ones included.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <asf_guids.h>
#include "asf_header.h"

namespace wmeditor {

// `out` = in[0, at) + inserted + in[at + removed, end), with the sizes fixed up
// for a change inside object `owner` (an index in `model`, or -1 for a change
// directly in the Header Object's list of children): the owner's Object Size,
// the Object Size and Data Size of the Header Extension that is the owner or
// holds it, and the Header Object's size. A null `inserted` inserts zeros.
// `model` describes `in`; every offset before `at` is the same in `out`.
void Splice(const std::vector<std::uint8_t>& in, const AsfHeader& model, std::int32_t owner,
            std::size_t at, std::size_t removed, const std::uint8_t* inserted,
            std::size_t insertedLength, std::vector<std::uint8_t>* out);

// If a Padding Object can give up `growth` bytes (take them, when negative) and
// stay at least 24 bytes long, resizes the first one that can, into `out`, so
// the header is `growth` bytes shorter than `in`. False if none can.
bool AbsorbInPadding(const std::vector<std::uint8_t>& in, const AsfHeader& model,
                     std::int64_t growth, std::vector<std::uint8_t>* out);

// Appending the parts of new objects and records to a byte vector.
void AppendU16(std::vector<std::uint8_t>* out, std::uint16_t value);
void AppendU64(std::vector<std::uint8_t>* out, std::uint64_t value);
void AppendBytes(std::vector<std::uint8_t>* out, const std::uint8_t* bytes, std::size_t length);
// A name as UTF-16LE with its terminating NUL.
void AppendName(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units);
// GUID and Object Size; the size is patched later with PatchObjectSize.
void AppendObjectHeader(std::vector<std::uint8_t>* out, const asf_guids::Guid& guid);
// Sets the Object Size of the object that starts at `offset` to the bytes from
// there to the end of `out`.
void PatchObjectSize(std::vector<std::uint8_t>* out, std::size_t offset);

} // namespace wmeditor
