// The classic dialog template (DLGTEMPLATE followed by its DLGITEMTEMPLATEs),
// as the resource compiler writes it.
#pragma once

#include <vector>

#include "resource_name.h"

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    WORD id = 0;
    ResourceName windowClass; // an ordinal for the predefined classes
    ResourceName text;
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    ResourceName menu;        // ordinal 0: none
    ResourceName windowClass; // ordinal 0: the default dialog class
    std::u16string title;
    WORD pointSize = 0;    // with DS_SETFONT
    std::u16string typeface; // with DS_SETFONT
    std::vector<DialogItemTemplate> items;
};

// Parses a classic template. Fails on an extended template (DLGTEMPLATEEX) and
// on a template that runs past `size`.
bool ParseDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate* parsed);

// Predefined window classes, by their ordinals in a template.
inline constexpr WORD kClassButton = 0x0080;
inline constexpr WORD kClassEdit = 0x0081;
inline constexpr WORD kClassStatic = 0x0082;
inline constexpr WORD kClassListBox = 0x0083;
