// win_edit: the metadata editor used directly on Windows, for the tests of its
// Windows file layer (in-place writes, padding, the rewrite and its replace).
//   win_edit [--journal JOURNAL] FILE NAME VALUE [NAME VALUE]...
// Opens FILE, sets each NAME to the string VALUE, flushes and closes. With
// --journal, the save is first recorded in a new journal JOURNAL through the
// gate of tarnwick-fold's runs (taken, committed, then released), so that
// tarnwick-fold --undo JOURNAL can undo it. Each failing call is printed with
// its HRESULT; the exit code is 0 only when every call succeeded.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "journal_gate.h"
#include "metadata_editor.h"

namespace {

bool Check(const char* what, HRESULT hr) {
    if (FAILED(hr)) std::fprintf(stderr, "%s: 0x%08lX\n", what, static_cast<unsigned long>(hr));
    return SUCCEEDED(hr);
}

// The save recorded in the journal at `path` before the Flush that follows.
bool Journalled(IWMMetadataEditor* editor, const wchar_t* path, const wchar_t* file) {
    JournalWriter journal;
    std::string error;
    if (!journal.Create(path, {}, &error)) {
        std::fprintf(stderr, "journal: %s\n", error.c_str());
        return false;
    }
    FoldSettings settings;
    auto buffers = std::make_unique<WorkerBuffers>();
    const RunFolder folder = RunFolder::AtStart();
    JournalGate gate(journal, settings, *buffers, folder);
    gate.Hold(file);
    if (gate.BeforeSave(editor) != kSaveHeld) {
        std::fprintf(stderr, "journal: the save was not held\n");
        return false;
    }
    const JournalEntry entry = gate.HeldEntry();
    bool ok = journal.Commit({entry}, &error);
    gate.Release(entry);
    ok = ok && Check("BeforeSave", gate.BeforeSave(editor));
    ok = journal.Finish(&error) && ok;
    if (!ok) std::fprintf(stderr, "journal: %s\n", error.c_str());
    return ok;
}

bool SetAll(IWMMetadataEditor* editor, int count, wchar_t** pairs, const wchar_t* journal,
            const wchar_t* file) {
    IWMHeaderInfo3* info = nullptr;
    if (!Check("QueryInterface",
               editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info))))
        return false;
    bool ok = true;
    for (int i = 0; ok && i + 1 < count; i += 2) {
        const std::size_t bytes = (std::wcslen(pairs[i + 1]) + 1) * sizeof(wchar_t);
        ok = bytes <= 0xFFFF &&
             Check("SetAttribute",
                   info->SetAttribute(0, pairs[i], WMT_TYPE_STRING,
                                      reinterpret_cast<const BYTE*>(pairs[i + 1]),
                                      static_cast<WORD>(bytes)));
    }
    info->Release();
    if (ok && journal) ok = Journalled(editor, journal, file);
    return ok && Check("Flush", editor->Flush());
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* journal = nullptr;
    if (argc > 2 && std::wcscmp(argv[1], L"--journal") == 0) {
        journal = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: win_edit [--journal JOURNAL] FILE NAME VALUE [NAME VALUE]...\n");
        return 2;
    }
    IWMMetadataEditor* editor = nullptr;
    if (!Check("WMCreateEditor", WMCreateEditor(&editor))) return 1;
    bool ok = Check("Open", editor->Open(argv[1]));
    if (ok) {
        ok = SetAll(editor, argc - 2, argv + 2, journal, argv[1]);
        ok = Check("Close", editor->Close()) && ok;
    }
    editor->Release();
    return ok ? 0 : 1;
}
