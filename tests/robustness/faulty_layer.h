// A file layer for tests: it passes every call to the platform's layer, logs
// each one as a step, and at one chosen step fails the call, cuts it short, or
// stops the process there (for a parent to kill it).
#pragma once

#include <functional>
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
    IoError,          // the call does nothing and fails with EIO
    NoSpace,          // ... with ENOSPC
    AccessDenied,     // ... with EACCES (or EPERM, EROFS)
    Short,            // a read, write or copy does half its bytes and reports that
    ShortThenNoSpace, // a short write, and every later write or copy fails with ENOSPC
    Stop,             // the process stops (SIGSTOP) before the call
    StopMidway,       // a write or copy does half its bytes, then the process stops;
                      // any other call is done, then the process stops
};
const char* FaultName(Fault fault);

// The faults that a step of this kind can meet.
std::vector<Fault> FaultsFor(Op op);

class FaultyLayer final : public wmeditor::FileLayer {
public:
    explicit FaultyLayer(wmeditor::FileLayer& real) : real_(real) {}

    // Fails the call with index `step` (0 is the first call after Arm).
    void Arm(std::size_t step, Fault fault);
    // Runs `action` right before the call with index `step` (another program
    // changing the file, say), and passes the call on as it is.
    void ArmAction(std::size_t step, std::function<void()> action);
    const std::vector<Op>& steps() const { return steps_; }
    bool fired() const { return fired_; }

    using IoStatus = wmeditor::IoStatus;
    using FileHandle = wmeditor::FileHandle;
    using FileStat = wmeditor::FileStat;
    using PathString = wmeditor::PathString;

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
    // Logs the step and says which fault, if any, it meets.
    Fault Enter(Op op);
    static IoStatus StatusOf(Fault fault);

    wmeditor::FileLayer& real_;
    std::vector<Op> steps_;
    std::size_t armedStep_ = 0;
    Fault armed_ = Fault::None;
    bool fired_ = false;
    bool diskFull_ = false; // after ShortThenNoSpace
    std::function<void()> action_;
};
