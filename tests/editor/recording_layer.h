// A file layer that passes every call on to the real one, logs its name, and
// can make a chosen call fail (or, for WriteAt, write only half).
#pragma once

#include <string>
#include <vector>

#include "file_layer.h"

namespace editortest {

// One write as the inner layer carried it out; a write made to fail outright leaves no entry, and
// a halved one appears with its reduced size.
struct WriteCall {
    std::uint64_t offset;
    // The count the inner layer reported as done, which can be less than the caller asked for.
    std::size_t size;
};

class RecordingLayer : public wmeditor::FileLayer {
public:
    using IoStatus = wmeditor::IoStatus;
    using FileHandle = wmeditor::FileHandle;

    // Only a reference is kept, so a layer passed in must outlive this object.
    explicit RecordingLayer(wmeditor::FileLayer& inner = wmeditor::DefaultFileLayer())
        : inner_(inner) {}

    // Names in call order, including calls made to fail, since Failing logs the name before the
    // outcome is decided.
    std::vector<std::string> calls;
    std::vector<WriteCall> writes; // every WriteAt that reached the file
    std::vector<wmeditor::PathString> tempPaths; // every temporary file created

    // The `failOccurrence`-th call (from 1) named `failName` fails with `failWith`.
    std::string failName;
    // Counted over the entries in calls since the last Reset. With failName "ReadAt" and 2 here,
    // the first ReadAt passes, the second fails and the third passes again.
    int failOccurrence = 1;
    IoStatus failWith = IoStatus::IoError;
    // While this is set, failWith is not used for WriteAt: the caller sees the inner layer's
    // status and must notice the short count in done.
    bool shortWrite = false; // a failing WriteAt writes half and reports success

    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& c : calls) n += c == name;
        return n;
    }
    // Clears the logs but leaves the chosen fault armed. As occurrences are counted from calls,
    // the count starts again and the same fault can strike once more.
    void Reset() {
        calls.clear();
        writes.clear();
        tempPaths.clear();
    }

    IoStatus OpenRead(const WCHAR* path, FileHandle* handle) override {
        if (Failing("OpenRead")) return failWith;
        return inner_.OpenRead(path, handle);
    }
    IoStatus OpenWrite(const WCHAR* path, FileHandle* handle) override {
        if (Failing("OpenWrite")) return failWith;
        return inner_.OpenWrite(path, handle);
    }
    IoStatus Stat(FileHandle handle, wmeditor::FileStat* stat) override {
        if (Failing("Stat")) return failWith;
        return inner_.Stat(handle, stat);
    }
    IoStatus StatPath(const WCHAR* path, wmeditor::FileStat* stat) override {
        if (Failing("StatPath")) return failWith;
        return inner_.StatPath(path, stat);
    }
    IoStatus ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::size_t size,
                    std::size_t* done) override {
        if (Failing("ReadAt")) return failWith;
        return inner_.ReadAt(handle, offset, buffer, size, done);
    }
    IoStatus WriteAt(FileHandle handle, std::uint64_t offset, const void* data, std::size_t size,
                     std::size_t* done) override {
        if (Failing("WriteAt")) {
            if (!shortWrite) return failWith;
            // Rounds down: a request of 7 bytes passes on 3, and a request of 1 byte passes on 0.
            size /= 2;
        }
        const IoStatus status = inner_.WriteAt(handle, offset, data, size, done);
        // Logs done rather than size, so the entry shows what was written even when the inner
        // layer itself stops short.
        if (status == IoStatus::Ok) writes.push_back({offset, *done});
        return status;
    }
    IoStatus CopyRange(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                       std::uint64_t toOffset, std::uint64_t size, std::uint64_t* done) override {
        if (Failing("CopyRange")) return failWith;
        return inner_.CopyRange(from, fromOffset, to, toOffset, size, done);
    }
    IoStatus Sync(FileHandle handle) override {
        if (Failing("Sync")) return failWith;
        return inner_.Sync(handle);
    }
    IoStatus Close(FileHandle handle) override {
        // The handle is released even when the call is made to fail.
        const IoStatus status = inner_.Close(handle);
        // Failing runs after the inner Close but still logs the call; on the chosen occurrence
        // failWith replaces whatever the inner layer returned.
        return Failing("Close") ? failWith : status;
    }
    IoStatus ResolveFinalPath(const WCHAR* path, wmeditor::PathString* target) override {
        if (Failing("ResolveFinalPath")) return failWith;
        return inner_.ResolveFinalPath(path, target);
    }
    IoStatus CreateTempBeside(const WCHAR* target, FileHandle* handle,
                              wmeditor::PathString* tempPath) override {
        if (Failing("CreateTempBeside")) return failWith;
        const IoStatus status = inner_.CreateTempBeside(target, handle, tempPath);
        // The path is read only after success, so a failed creation adds nothing to the list.
        if (status == IoStatus::Ok) tempPaths.push_back(*tempPath);
        return status;
    }
    IoStatus CopyPermissions(FileHandle handle, const wmeditor::FileStat& like) override {
        if (Failing("CopyPermissions")) return failWith;
        return inner_.CopyPermissions(handle, like);
    }
    IoStatus RenameOver(const WCHAR* from, const WCHAR* to) override {
        if (Failing("RenameOver")) return failWith;
        return inner_.RenameOver(from, to);
    }
    IoStatus Remove(const WCHAR* path) override {
        if (Failing("Remove")) return failWith;
        return inner_.Remove(path);
    }
    IoStatus SyncDirectoryOf(const WCHAR* path) override {
        if (Failing("SyncDirectoryOf")) return failWith;
        return inner_.SyncDirectoryOf(path);
    }

private:
    // Each override calls this exactly once, because every call adds a log entry and so moves the
    // occurrence count.
    bool Failing(const char* name) {
        calls.push_back(name);
        // The current call is already in the log, so its count is at least 1 and the first call
        // matches a failOccurrence of 1. Equality, not "at least", limits the fault to a single
        // call.
        return name == failName && Count(name) == failOccurrence;
    }

    wmeditor::FileLayer& inner_;
};

} // namespace editortest
