/*
 * Each override calls Enter first, which logs the call and compares its index with the armed step.
 * The fault that comes back decides the rest: a status returned without touching the real layer, a
 * transfer cut to half, a SIGSTOP, or a plain pass to real_. Arm and ArmAction begin a new run, so
 * they must come before the calls to be counted. One fault outlives its own step: ShortThenNoSpace
 * sets diskFull_, which refuses later writes and copies until the next Arm.
 */
#include "faulty_layer.h"

#include <signal.h>

using wmeditor::IoStatus;

const char* OpName(Op op) {
    // Indexed by the enumerator's value, so the names must keep the order of Op. An enumerator
    // added without its name here would shift the names after it or read past the end.
    static const char* const names[] = {
        "OpenRead", "OpenWrite", "Stat", "StatPath", "ReadAt", "WriteAt", "CopyRange", "Sync",
        "Close", "ResolveFinalPath", "CreateTempBeside", "CopyPermissions", "RenameOver", "Remove",
        "SyncDirectoryOf",
    };
    return names[static_cast<int>(op)];
}

const char* FaultName(Fault fault) {
    static const char* const names[] = {
        "None", "IoError", "NoSpace", "AccessDenied", "Short", "ShortThenNoSpace", "Stop",
        "StopMidway",
    };
    return names[static_cast<int>(fault)];
}

// Stop and StopMidway appear in no list, so a caller that goes through these faults gets back a
// status each time and is not suspended. The short faults are listed only for calls that report a
// done count.
std::vector<Fault> FaultsFor(Op op) {
    switch (op) {
    case Op::WriteAt:
    case Op::CopyRange:
        return {Fault::IoError, Fault::NoSpace, Fault::Short, Fault::ShortThenNoSpace};
    case Op::ReadAt: return {Fault::IoError, Fault::Short};
    case Op::CreateTempBeside: return {Fault::NoSpace, Fault::AccessDenied, Fault::IoError};
    case Op::OpenWrite:
    case Op::RenameOver:
    case Op::CopyPermissions: return {Fault::AccessDenied, Fault::IoError};
    case Op::Sync: return {Fault::IoError, Fault::NoSpace};
    default: return {Fault::IoError};
    }
}

// Clearing the log restarts the numbering, so step counts from here and not from the layer's
// construction. A full disk left by an earlier run is forgotten too.
void FaultyLayer::Arm(std::size_t step, Fault fault) {
    steps_.clear();
    armedStep_ = step;
    armed_ = fault;
    fired_ = false;
    diskFull_ = false;
    action_ = nullptr;
}

void FaultyLayer::ArmAction(std::size_t step, std::function<void()> action) {
    // Arm resets action_, so it has to run before the new action is stored.
    Arm(step, Fault::None);
    action_ = std::move(action);
}

Fault FaultyLayer::Enter(Op op) {
    steps_.push_back(op);
    // The step was pushed just above, so its index is size - 1: the first call after Arm has index
    // 0.
    if (steps_.size() - 1 != armedStep_) return Fault::None;
    // An action takes precedence over armed_, and None is returned so that the call itself goes
    // through unchanged.
    if (action_) {
        fired_ = true;
        action_();
        return Fault::None;
    }
    if (armed_ == Fault::None) return Fault::None;
    fired_ = true;
    // If the process is continued instead of killed, Stop is returned. Fails is false for it, so
    // the call is then done in full.
    if (armed_ == Fault::Stop) raise(SIGSTOP);
    return armed_;
}

IoStatus FaultyLayer::StatusOf(Fault fault) {
    switch (fault) {
    case Fault::NoSpace: return IoStatus::NoSpace;
    case Fault::AccessDenied: return IoStatus::AccessDenied;
    default: return IoStatus::IoError;
    }
}

namespace {

// True for the faults that end a call with a status alone. The short and stopping faults still
// reach the real layer, so they must not count here.
bool Fails(Fault f) {
    return f == Fault::IoError || f == Fault::NoSpace || f == Fault::AccessDenied;
}

// A call that is done whole, then (for StopMidway) stops the process.
template <typename Call>
IoStatus Whole(Fault fault, Call call) {
    const IoStatus status = call();
    if (fault == Fault::StopMidway) raise(SIGSTOP);
    return status;
}

} // namespace

// Declares a local and returns, so it has to be the last statement of a method. The call argument
// is placed inside a lambda and runs only when Whole invokes it, after the failing faults have
// been ruled out.
#define SIMPLE_CALL(op, call)                                                                  \
    const Fault fault = Enter(op);                                                             \
    if (Fails(fault)) return StatusOf(fault);                                                  \
    return Whole(fault, [&] { return call; })

// The handle is reset before the fault is looked at, so an injected failure leaves kNoHandle and
// not a stale value.
IoStatus FaultyLayer::OpenRead(const WCHAR* path, FileHandle* handle) {
    *handle = wmeditor::kNoHandle;
    SIMPLE_CALL(Op::OpenRead, real_.OpenRead(path, handle));
}
IoStatus FaultyLayer::OpenWrite(const WCHAR* path, FileHandle* handle) {
    *handle = wmeditor::kNoHandle;
    SIMPLE_CALL(Op::OpenWrite, real_.OpenWrite(path, handle));
}
IoStatus FaultyLayer::Stat(FileHandle handle, FileStat* stat) {
    SIMPLE_CALL(Op::Stat, real_.Stat(handle, stat));
}
IoStatus FaultyLayer::StatPath(const WCHAR* path, FileStat* stat) {
    SIMPLE_CALL(Op::StatPath, real_.StatPath(path, stat));
}
IoStatus FaultyLayer::Sync(FileHandle handle) { SIMPLE_CALL(Op::Sync, real_.Sync(handle)); }
IoStatus FaultyLayer::ResolveFinalPath(const WCHAR* path, PathString* target) {
    SIMPLE_CALL(Op::ResolveFinalPath, real_.ResolveFinalPath(path, target));
}
IoStatus FaultyLayer::CopyPermissions(FileHandle handle, const FileStat& like) {
    SIMPLE_CALL(Op::CopyPermissions, real_.CopyPermissions(handle, like));
}
IoStatus FaultyLayer::RenameOver(const WCHAR* from, const WCHAR* to) {
    SIMPLE_CALL(Op::RenameOver, real_.RenameOver(from, to));
}
IoStatus FaultyLayer::Remove(const WCHAR* path) { SIMPLE_CALL(Op::Remove, real_.Remove(path)); }
IoStatus FaultyLayer::SyncDirectoryOf(const WCHAR* path) {
    SIMPLE_CALL(Op::SyncDirectoryOf, real_.SyncDirectoryOf(path));
}

IoStatus FaultyLayer::Close(FileHandle handle) {
    // SIMPLE_CALL does not fit here: it would skip the real close on an injected failure and leak
    // the handle.
    const Fault fault = Enter(Op::Close);
    // A failed close still releases the handle, as close(2) does.
    const IoStatus status = real_.Close(handle);
    if (Fails(fault)) return StatusOf(fault);
    if (fault == Fault::StopMidway) raise(SIGSTOP);
    return status;
}

IoStatus FaultyLayer::CreateTempBeside(const WCHAR* target, FileHandle* handle,
                                       PathString* tempPath) {
    *handle = wmeditor::kNoHandle;
    SIMPLE_CALL(Op::CreateTempBeside, real_.CreateTempBeside(target, handle, tempPath));
}

IoStatus FaultyLayer::ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                             std::size_t size, std::size_t* done) {
    *done = 0;
    const Fault fault = Enter(Op::ReadAt);
    if (Fails(fault)) return StatusOf(fault);
    // A one-byte read has no shorter nonzero half, so it falls through and is done whole. With
    // size 5 the real layer is asked for 2 bytes and fills in done.
    if (fault == Fault::Short && size > 1) return real_.ReadAt(handle, offset, buffer, size / 2, done);
    return Whole(fault, [&] { return real_.ReadAt(handle, offset, buffer, size, done); });
}

IoStatus FaultyLayer::WriteAt(FileHandle handle, std::uint64_t offset, const void* data,
                              std::size_t size, std::size_t* done) {
    *done = 0;
    const Fault fault = Enter(Op::WriteAt);
    // Tested after Enter, so a write refused by the full disk still takes up a step number in the
    // log.
    if (diskFull_) return IoStatus::NoSpace;
    if (Fails(fault)) return StatusOf(fault);
    if (fault == Fault::Short || fault == Fault::ShortThenNoSpace || fault == Fault::StopMidway) {
        if (size <= 1) return IoStatus::NoSpace;
        // Half is rounded down: 4096 bytes become 2048, and 7 become 3. The real layer's status is
        // returned, so the caller learns of the cut only from done.
        const IoStatus status = real_.WriteAt(handle, offset, data, size / 2, done);
        if (fault == Fault::ShortThenNoSpace) diskFull_ = true;
        if (fault == Fault::StopMidway) raise(SIGSTOP);
        return status;
    }
    return real_.WriteAt(handle, offset, data, size, done);
}

// Follows the same order as WriteAt and shares diskFull_ with it, so a short copy also makes later
// writes fail, and the other way round.
IoStatus FaultyLayer::CopyRange(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                                std::uint64_t toOffset, std::uint64_t size, std::uint64_t* done) {
    *done = 0;
    const Fault fault = Enter(Op::CopyRange);
    if (diskFull_) return IoStatus::NoSpace;
    if (Fails(fault)) return StatusOf(fault);
    if (fault == Fault::Short || fault == Fault::ShortThenNoSpace || fault == Fault::StopMidway) {
        if (size <= 1) return IoStatus::NoSpace;
        const IoStatus status = real_.CopyRange(from, fromOffset, to, toOffset, size / 2, done);
        if (fault == Fault::ShortThenNoSpace) diskFull_ = true;
        if (fault == Fault::StopMidway) raise(SIGSTOP);
        return status;
    }
    return real_.CopyRange(from, fromOffset, to, toOffset, size, done);
}
