// Looking up a resource in a compiled resource file (.res): a sequence of
// entries, each a RESOURCEHEADER (data size, header size, type, name, data
// version, memory flags, language, version, characteristics) and its data,
// both padded to four bytes.
#pragma once

#include "resource_name.h"

struct ResourceData {
    const BYTE* data = nullptr;
    std::size_t size = 0;
};

// Finds the resource of the given type, name and language. String names match
// without regard to ASCII case, as the platform's lookup does. Returns false if
// there is none or the file is malformed before it.
bool FindResourceData(const BYTE* file, std::size_t fileSize, const ResourceName& type,
                      const ResourceName& name, WORD language, ResourceData* found);

inline constexpr WORD kResourceTypeDialog = 5;    // RT_DIALOG
inline constexpr WORD kResourceTypeManifest = 24; // RT_MANIFEST
inline constexpr WORD kLanguageEnglishUs = 0x0409; // 1033
