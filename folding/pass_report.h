// A record of one attribute pass: what it saw and did, kept for callers that
// tell the user about it (the command-line tool, the tests, the fuzzers). The
// dialog's pass keeps none of this.
#pragma once

#include "attribute_pass.h"

struct AttributeReport {
    AttributeOutcome outcome;
    WORD length;                     // bytes: as read, or as the size query gave
    WMT_ATTR_DATATYPE type;          // as the reads left it
    WCHAR before[kValueBufferUnits]; // the value as read (valid from Clean on)
    WCHAR after[kValueBufferUnits];  // the folded value (valid when Folded)
    HRESULT writeResult;             // SetAttribute's result (when written)
};

struct PassReport {
    HRESULT openResult;
    bool hadHeaderInfo;
    bool changed;       // at least one value folded
    bool protectedFile; // ... in a file that the editor refuses to change
    bool flushed;       // Flush was called
    HRESULT flushResult;
    AttributeReport attributes[kFoldedAttributeCount];
};

// Fills a PassReport as the pass goes. It clears what a pass sets when it is
// made; the text buffers are valid only where the outcome says so and are not
// cleared (they are most of the report's size).
class PassRecorder : public PassObserver {
public:
    explicit PassRecorder(PassReport& report);

    void Opened(HRESULT result) override;
    void GotHeaderInfo() override;
    void Skipped(int index, AttributeOutcome why, WORD length, WMT_ATTR_DATATYPE type) override;
    void Read(int index, const WCHAR* value, WORD length) override;
    void Clean(int index) override;
    void Folded(int index, const WCHAR* value, WORD length) override;
    void Written(int index, HRESULT result) override;
    void Protected() override;
    void Flushed(HRESULT result) override;

private:
    PassReport& report_;
};

// The pass, recorded into `report`. ConvertFileTags is the pass that keeps
// nothing.
void RunAttributePass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                      PassReport* report);
