/*
 * Reads three named attributes of one file, folds full-width characters in the text ones, and
 * saves the file when a value changed. RunAttributePass does the work through two interfaces of
 * one editor: IWMMetadataEditor to open, flush and close, IWMHeaderInfo3 to read and set values.
 * One stack buffer carries a value from read through fold to write. When there is a report, Reset
 * runs first and the notes then fill it step by step; ConvertFileTags takes the same path without
 * one.
 */
#include "convert_file_tags.h"

#include <cstring>

#include "fold_to_half_width.h"

const LPCWSTR kFoldedAttributeNames[kFoldedAttributeCount] = {
    TEXT("Title"), TEXT("WM/AlbumTitle"), TEXT("WM/AlbumArtist")};

namespace {

void Note(PassReport* report, int index, AttributeOutcome outcome) {
    if (report) report->attributes[index].outcome = outcome;
}

// Clears what a pass sets; the text buffers are valid only where the outcome
// says so, and are left as they are (they are most of the report's size).
void Reset(PassReport* report) {
    report->openResult = S_OK;
    report->hadHeaderInfo = false;
    report->changed = false;
    report->flushed = false;
    report->flushResult = S_OK;
    for (AttributeReport& attribute : report->attributes) {
        // Absent is what remains for every attribute when the editor gives no IWMHeaderInfo3,
        // since the loop then never runs.
        attribute.outcome = AttributeOutcome::Absent;
        attribute.length = 0;
        attribute.writeResult = S_OK;
    }
}

// Here length counts bytes, not units. The copy relies on the pass having skipped values larger
// than the 2048 bytes that target holds.
void NoteText(PassReport* report, int index, WCHAR (&target)[kValueBufferUnits],
              const WCHAR* value, WORD length) {
    if (!report) return;
    report->attributes[index].length = length;
    std::memcpy(target, value, length);
}

} // namespace

void RunAttributePass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                      PassReport* report) {
    if (report) Reset(report);

    const HRESULT opened = editor->Open(path);
    if (report) report->openResult = opened;

    IWMHeaderInfo3* info = nullptr;
    editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info));

    WORD stream = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
    bool changed = false;
    WCHAR value[kValueBufferUnits]; // shared by the three attributes, never cleared
    WORD length = 0;

    if (info) {
        if (report) report->hadHeaderInfo = true;
        for (int i = 0; i < kFoldedAttributeCount; ++i) {
            const LPCWSTR name = kFoldedAttributeNames[i];
            length = 0;
            if (FAILED(info->GetAttributeByName(&stream, name, &type, nullptr, &length)) ||
                length == 0) {
                Note(report, i, AttributeOutcome::Absent);
                continue;
            }
            if (length > sizeof value) {
                Note(report, i, AttributeOutcome::TooLarge);
                continue;
            }
            if (FAILED(info->GetAttributeByName(&stream, name, &type,
                                                reinterpret_cast<BYTE*>(value), &length))) {
                Note(report, i, AttributeOutcome::ReadFailed);
                continue;
            }
            // Only text is folded: the same bytes in a number or a byte array
            // mean something else.
            if (type != WMT_TYPE_STRING) {
                Note(report, i, AttributeOutcome::NotText);
                continue;
            }
            // Copied before the fold, which overwrites value in place.
            if (report) NoteText(report, i, report->attributes[i].before, value, length);
            // Bytes to units: 2048 bytes give 1024 units. The limit keeps the fold out of units
            // left by a longer earlier value.
            if (!FoldToHalfWidth(value, length / 2)) {
                Note(report, i, AttributeOutcome::Clean);
                continue;
            }
            Note(report, i, AttributeOutcome::Folded);
            if (report) NoteText(report, i, report->attributes[i].after, value, length);
            if (mode == PassMode::Write) {
                // The fold swaps unit for unit, such as 0xFF21 for 0x0041, so the length from the
                // read still holds.
                const HRESULT written = info->SetAttribute(
                    stream, name, type, reinterpret_cast<const BYTE*>(value), length);
                if (report) report->attributes[i].writeResult = written;
            }
            // Set in Preview too, so a report can show changed true with flushed false.
            changed = true;
        }
        info->Release();
    }

    if (report) report->changed = changed;
    if (changed && mode == PassMode::Write) {
        const HRESULT flushed = editor->Flush();
        if (report) {
            report->flushed = true;
            report->flushResult = flushed;
        }
    }
    editor->Close();
}

void ConvertFileTags(IWMMetadataEditor* editor, LPCWSTR path) {
    RunAttributePass(editor, path, PassMode::Write, nullptr);
}
