// The recorder that keeps what one attribute pass saw and did.
#include "pass_report.h"

#include <cstring>

// The starting values stand for calls that never come, such as a write result when nothing is
// written. Only a reference is kept, so the report must outlive the recorder.
PassRecorder::PassRecorder(PassReport& report) : report_(report) {
    report_.openResult = S_OK;
    report_.hadHeaderInfo = false;
    report_.changed = false;
    report_.protectedFile = false;
    report_.flushed = false;
    report_.flushResult = S_OK;
    for (AttributeReport& attribute : report_.attributes) {
        attribute.outcome = AttributeOutcome::Absent;
        attribute.length = 0;
        attribute.type = WMT_TYPE_STRING;
        attribute.writeResult = S_OK;
    }
}

void PassRecorder::Opened(HRESULT result) { report_.openResult = result; }

void PassRecorder::GotHeaderInfo() { report_.hadHeaderInfo = true; }

void PassRecorder::Skipped(int index, AttributeOutcome why, WORD length,
                           WMT_ATTR_DATATYPE type) {
    AttributeReport& attribute = report_.attributes[index];
    attribute.outcome = why;
    attribute.length = length;
    attribute.type = type;
}

// Leaves outcome alone: a later Clean or Folded call sets it. The type is fixed because only text
// values are told here.
void PassRecorder::Read(int index, const WCHAR* value, WORD length) {
    AttributeReport& attribute = report_.attributes[index];
    attribute.length = length;
    attribute.type = WMT_TYPE_STRING;
    std::memcpy(attribute.before, value, length);
}

void PassRecorder::Clean(int index) {
    report_.attributes[index].outcome = AttributeOutcome::Clean;
}

// Keeps the length set by Read, as folding replaces units one for one. Here length only sizes the
// copy, in bytes: 10 for 5 units.
void PassRecorder::Folded(int index, const WCHAR* value, WORD length) {
    AttributeReport& attribute = report_.attributes[index];
    attribute.outcome = AttributeOutcome::Folded;
    std::memcpy(attribute.after, value, length);
    report_.changed = true;
}

void PassRecorder::Written(int index, HRESULT result) {
    report_.attributes[index].writeResult = result;
}

void PassRecorder::Protected() { report_.protectedFile = true; }

// Here flushed says that a save result arrived, not that the save succeeded; flushResult tells
// that.
void PassRecorder::Flushed(HRESULT result) {
    report_.flushed = true;
    report_.flushResult = result;
}

void RunAttributePass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                      PassReport* report) {
    // Dereferenced at once, so report must not be null.
    PassRecorder recorder(*report);
    // The recorder argument picks the overload that takes a PassObserver, so this is no recursion.
    RunAttributePass(editor, path, mode, recorder);
}
