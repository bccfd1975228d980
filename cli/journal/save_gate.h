// What a pass asks right before it saves a file: the gate may let the save
// go on (S_OK), or keep it from happening with a failure that becomes the
// save's result. tarnwick-fold's journal is kept through it.
#pragma once

#include <windows.h>

#include "metadata_editor.h"

class SaveGate {
public:
    // `editor` holds the file with every change made, not yet flushed.
    virtual HRESULT BeforeSave(IWMMetadataEditor* editor) = 0;

protected:
    ~SaveGate() = default;
};

// A gate's failures, as the save's result. kSaveHeld is no failure of the
// file: the save waits for its journal entry, and the file is folded again
// once the entry is on disk.
inline constexpr HRESULT kSaveHeld = static_cast<HRESULT>(0x80040A01);
inline constexpr HRESULT kJournalFailed = static_cast<HRESULT>(0x80040A02);
