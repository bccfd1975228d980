// A file layer for tests: it passes every call on to another layer (the
// platform's, unless given), logs each call by name, keeps the writes that
// reached the file, the temporary files made and the handles still open, and
// at one chosen call fails it, cuts it short, stops the process there (for a
// parent to kill it), or runs an action first (another program changing the
// file, say).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "file_layer.h"

enum class Op {
    OpenRead, OpenWrite, Stat, StatPath, ReadAt, WriteAt, CopyRange, Sync, Close,
    ResolveFinalPath, CreateTempBeside, CopyPermissions, RenameOver, Remove, SyncDirectoryOf,
};
const char* OpName(Op op);

enum class Fault {
    None,
    IoError,          // the call does nothing and fails, with no cause of its own
    NoSpace,          // ... with ENOSPC
    AccessDenied,     // ... with EACCES
    Unsupported,      // ... as a copy the system cannot make
    Short,            // a read, write or copy does half its bytes and reports that
    ShortThenNoSpace, // a short write, and every later write or copy fails with ENOSPC
    Stop,             // the process stops (SIGSTOP) before the call
    StopMidway,       // a write or copy does half its bytes, then the process stops;
                      // any other call is done, then the process stops
    NotPermitted,     // the call does nothing and fails with EPERM
    ReadOnly,         // ... with EROFS
    InUse,            // ... as a file locked by another program
    DeviceError,      // ... with EIO
};
const char* FaultName(Fault fault);

// The faults that a step of this kind can meet.
std::vector<Fault> FaultsFor(Op op);

struct WriteCall {
    std::uint64_t offset;
    std::size_t size;
};

class FaultLayer final : public wmeditor::FileLayer {
public:
    using IoStatus = wmeditor::IoStatus;
    using FileHandle = wmeditor::FileHandle;
    using FileStat = wmeditor::FileStat;
    using PathString = wmeditor::PathString;

    explicit FaultLayer(wmeditor::FileLayer& real = wmeditor::DefaultFileLayer()) : real_(real) {}

    // What the layer saw since it was made or last reset.
    std::vector<std::string> calls;       // every call's name, in order
    std::vector<WriteCall> writes;        // every WriteAt that reached the file
    std::vector<PathString> tempPaths;    // every temporary file created
    std::vector<Op> steps() const;        // the calls as Op values
    int Count(const std::string& name) const;
    // The handles opened through the layer and not closed yet, whatever was
    // reset since.
    std::size_t OpenHandles() const { return open_.size(); }

    // Forgets what was seen and disarms.
    void Reset();
    // Resets, then meets `fault` at the call with index `step` (0 is the next).
    void Arm(std::size_t step, Fault fault);
    // Resets, then meets `fault` at the `occurrence`-th call (from 1) named `name`.
    void ArmCall(const std::string& name, int occurrence, Fault fault);
    // Resets, then runs `action` right before the call with index `step`, and
    // passes the call on as it is.
    void ArmAction(std::size_t step, std::function<void()> action);
    bool fired() const { return fired_; }
    // Every read moves at most this many bytes, as FUSE with direct_io or a
    // network file system may (0: as many as asked). Reset keeps it.
    std::size_t readLimit = 0;

    IoStatus OpenRead(const WCHAR* path, FileHandle* handle) override;
    IoStatus OpenWrite(const WCHAR* path, FileHandle* handle) override;
    IoStatus Stat(FileHandle handle, FileStat* stat) override;
    IoStatus StatPath(const WCHAR* path, FileStat* stat) override;
    IoStatus ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::size_t size,
                    std::size_t* done) override;
    IoStatus WriteAt(FileHandle handle, std::uint64_t offset, const void* data, std::size_t size,
                     std::size_t* done) override;
    IoStatus CopyRange(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                       std::uint64_t toOffset, std::uint64_t size, std::uint64_t* done) override;
    IoStatus Sync(FileHandle handle) override;
    IoStatus Close(FileHandle handle) override;
    IoStatus ResolveFinalPath(const WCHAR* path, PathString* target) override;
    IoStatus CreateTempBeside(const WCHAR* target, FileHandle* handle,
                              PathString* tempPath) override;
    IoStatus CopyPermissions(FileHandle handle, const FileStat& like) override;
    IoStatus RenameOver(const WCHAR* from, const WCHAR* to) override;
    IoStatus Remove(const WCHAR* path) override;
    IoStatus SyncDirectoryOf(const WCHAR* path) override;

private:
    // Logs the call and says which fault, if any, it meets.
    Fault Enter(Op op);
    bool Due() const;

    wmeditor::FileLayer& real_;
    std::size_t armedStep_ = 0;
    std::string armedName_; // when set, the fault waits for this call
    int armedOccurrence_ = 0;
    Fault armed_ = Fault::None;
    std::function<void()> action_;
    bool fired_ = false;
    bool diskFull_ = false; // after ShortThenNoSpace
    std::set<FileHandle> open_;
};
