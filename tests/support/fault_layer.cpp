// A file layer that logs every call and injects faults.
#include "fault_layer.h"

#include <signal.h>

#include <algorithm>

using wmeditor::IoStatus;

namespace {

// Must keep the order of Op, since OpName uses the enum's value as an index and steps() turns a
// position back into an Op.
const char* const kOpNames[] = {
    "OpenRead", "OpenWrite", "Stat", "StatPath", "ReadAt", "WriteAt", "CopyRange", "Sync",
    "Close", "ResolveFinalPath", "CreateTempBeside", "CopyPermissions", "RenameOver", "Remove",
    "SyncDirectoryOf",
};

// Faults that replace a call with an error, so the real layer is not reached; Close is the
// exception. A new error fault needs a place here and in StatusOf.
bool Fails(Fault f) {
    return f == Fault::IoError || f == Fault::NoSpace || f == Fault::AccessDenied ||
           f == Fault::Unsupported || f == Fault::NotPermitted || f == Fault::ReadOnly ||
           f == Fault::InUse || f == Fault::DeviceError;
}

// Faults that make WriteAt and CopyRange pass on half the size. StopMidway is among them so that
// the process stops with the data partly written.
bool CutsShort(Fault f) {
    return f == Fault::Short || f == Fault::ShortThenNoSpace || f == Fault::StopMidway;
}

IoStatus StatusOf(Fault fault) {
    switch (fault) {
    case Fault::NoSpace: return IoStatus::NoSpace;
    case Fault::AccessDenied: return IoStatus::AccessDenied;
    case Fault::Unsupported: return IoStatus::Unsupported;
    case Fault::NotPermitted: return IoStatus::NotPermitted;
    case Fault::ReadOnly: return IoStatus::ReadOnly;
    case Fault::InUse: return IoStatus::InUse;
    case Fault::DeviceError: return IoStatus::DeviceError;
    // Within this class StatusOf is asked only after Fails has said yes, so what lands here is
    // IoError.
    default: return IoStatus::IoError;
    }
}

// A call that is done whole, then (for StopMidway) stops the process.
template <typename Call>
IoStatus Whole(Fault fault, Call call) {
    // The real call comes first, so the process stops with its effect already made. When
    // continued, it returns the real status as if nothing had happened.
    const IoStatus status = call();
    if (fault == Fault::StopMidway) raise(SIGSTOP);
    return status;
}

} // namespace

const char* OpName(Op op) { return kOpNames[static_cast<int>(op)]; }

// Indexed by the enum's value, so the order must follow Fault.
const char* FaultName(Fault fault) {
    static const char* const names[] = {
        "None", "IoError", "NoSpace", "AccessDenied", "Unsupported", "Short", "ShortThenNoSpace",
        "Stop", "StopMidway", "NotPermitted", "ReadOnly", "InUse", "DeviceError",
    };
    return names[static_cast<int>(fault)];
}

// The faults to try at a given step. Short ones appear just for the calls that report how much
// they did. The stopping faults are in no list, so a loop over these cannot halt the process.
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

// Turns the log back into Ops by each name's position in the table. This relies on the log holding
// names from OpName, which is what Enter writes; another string would give a value one past the
// last Op.
std::vector<Op> FaultLayer::steps() const {
    std::vector<Op> ops;
    for (const std::string& call : calls) {
        const auto* name = std::find(std::begin(kOpNames), std::end(kOpNames), call);
        ops.push_back(static_cast<Op>(name - std::begin(kOpNames)));
    }
    return ops;
}

int FaultLayer::Count(const std::string& name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// Leaves open_ and readLimit as they are: handles opened before a reset are still open and must
// still be tracked. With no fault and no action set, armedStep_ 0 matches the next call but has no
// effect.
void FaultLayer::Reset() {
    calls.clear();
    writes.clear();
    tempPaths.clear();
    armedStep_ = 0;
    armedName_.clear();
    armedOccurrence_ = 0;
    armed_ = Fault::None;
    action_ = nullptr;
    fired_ = false;
    diskFull_ = false;
}

// Resetting first empties the log, so step 0 is the first call after arming.
void FaultLayer::Arm(std::size_t step, Fault fault) {
    Reset();
    armedStep_ = step;
    armed_ = fault;
}

// Occurrences count from 1, because Enter logs the call before Due counts it: "WriteAt" with 2
// hits the second write after arming.
void FaultLayer::ArmCall(const std::string& name, int occurrence, Fault fault) {
    Reset();
    armedName_ = name;
    armedOccurrence_ = occurrence;
    armed_ = fault;
}

// The action runs just before the real call of that step, which then goes ahead without a fault. A
// test can use it to change something between two steps.
void FaultLayer::ArmAction(std::size_t step, std::function<void()> action) {
    Reset();
    armedStep_ = step;
    action_ = std::move(action);
}

// The current call is already in the log, so its step is size - 1, and its name is the last entry.
// Must not be asked with an empty log. As the log only grows until a reset, a fault comes due
// once.
bool FaultLayer::Due() const {
    if (!armedName_.empty())
        return calls.back() == armedName_ && Count(armedName_) == armedOccurrence_;
    return calls.size() - 1 == armedStep_;
}

// Must be the first thing a call does with the layer, since steps are counted here, and calls that
// go on to fail count too. An armed action takes precedence over a fault.
Fault FaultLayer::Enter(Op op) {
    calls.push_back(OpName(op));
    if (!Due()) return Fault::None;
    if (action_) {
        fired_ = true;
        action_();
        return Fault::None;
    }
    if (armed_ == Fault::None) return Fault::None;
    fired_ = true;
    // Stops before the real call has done anything. When the process is continued, Stop is neither
    // a failing nor a cutting fault, so the call then runs whole.
    if (armed_ == Fault::Stop) raise(SIGSTOP);
    return armed_;
}

// Declares a variable and returns, so it must be the whole body of a method. The call is wrapped
// in a lambda so that it is not made when the fault is an error.
#define SIMPLE_CALL(op, call)                                                                  \
    const Fault fault = Enter(op);                                                             \
    if (Fails(fault)) return StatusOf(fault);                                                  \
    return Whole(fault, [&] { return call; })

IoStatus FaultLayer::OpenRead(const WCHAR* path, FileHandle* handle) {
    *handle = wmeditor::kNoHandle;
    // The handle has been cleared by now, so an injected error cannot leave the caller with an old
    // one.
    const Fault fault = Enter(Op::OpenRead);
    if (Fails(fault)) return StatusOf(fault);
    const IoStatus status = Whole(fault, [&] { return real_.OpenRead(path, handle); });
    // Only handles the real layer gave out are noted; what stays in open_ at the end was not
    // closed.
    if (status == IoStatus::Ok) open_.insert(*handle);
    return status;
}
IoStatus FaultLayer::OpenWrite(const WCHAR* path, FileHandle* handle) {
    *handle = wmeditor::kNoHandle;
    const Fault fault = Enter(Op::OpenWrite);
    if (Fails(fault)) return StatusOf(fault);
    const IoStatus status = Whole(fault, [&] { return real_.OpenWrite(path, handle); });
    if (status == IoStatus::Ok) open_.insert(*handle);
    return status;
}
IoStatus FaultLayer::Stat(FileHandle handle, FileStat* stat) {
    SIMPLE_CALL(Op::Stat, real_.Stat(handle, stat));
}
IoStatus FaultLayer::StatPath(const WCHAR* path, FileStat* stat) {
    SIMPLE_CALL(Op::StatPath, real_.StatPath(path, stat));
}
IoStatus FaultLayer::Sync(FileHandle handle) { SIMPLE_CALL(Op::Sync, real_.Sync(handle)); }
IoStatus FaultLayer::ResolveFinalPath(const WCHAR* path, PathString* target) {
    SIMPLE_CALL(Op::ResolveFinalPath, real_.ResolveFinalPath(path, target));
}
IoStatus FaultLayer::CopyPermissions(FileHandle handle, const FileStat& like) {
    SIMPLE_CALL(Op::CopyPermissions, real_.CopyPermissions(handle, like));
}
IoStatus FaultLayer::RenameOver(const WCHAR* from, const WCHAR* to) {
    SIMPLE_CALL(Op::RenameOver, real_.RenameOver(from, to));
}
IoStatus FaultLayer::Remove(const WCHAR* path) { SIMPLE_CALL(Op::Remove, real_.Remove(path)); }
IoStatus FaultLayer::SyncDirectoryOf(const WCHAR* path) {
    SIMPLE_CALL(Op::SyncDirectoryOf, real_.SyncDirectoryOf(path));
}

IoStatus FaultLayer::Close(FileHandle handle) {
    const Fault fault = Enter(Op::Close);
    // A failed close still releases the handle, as close(2) does.
    const IoStatus status = real_.Close(handle);
    // Erased whatever the status, so an injected close error does not look like a leaked handle.
    open_.erase(handle);
    if (Fails(fault)) return StatusOf(fault);
    if (fault == Fault::StopMidway) raise(SIGSTOP);
    return status;
}

IoStatus FaultLayer::CreateTempBeside(const WCHAR* target, FileHandle* handle,
                                      PathString* tempPath) {
    *handle = wmeditor::kNoHandle;
    const Fault fault = Enter(Op::CreateTempBeside);
    if (Fails(fault)) return StatusOf(fault);
    const IoStatus status =
        Whole(fault, [&] { return real_.CreateTempBeside(target, handle, tempPath); });
    // Noted only when the file was really made. With StopMidway the process halts before this,
    // with the temporary file already on disk.
    if (status == IoStatus::Ok) {
        tempPaths.push_back(*tempPath);
        open_.insert(*handle);
    }
    return status;
}

IoStatus FaultLayer::ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                            std::size_t size, std::size_t* done) {
    *done = 0;
    const Fault fault = Enter(Op::ReadAt);
    if (Fails(fault)) return StatusOf(fault);
    // The cap comes before the halving: 4096 bytes with a readLimit of 1000 and a Short fault read
    // 500. A readLimit of 0 means no cap.
    if (readLimit && size > readLimit) size = readLimit;
    // One byte cannot be halved without reading nothing, so it is read whole.
    if (fault == Fault::Short && size > 1) return real_.ReadAt(handle, offset, buffer, size / 2, done);
    return Whole(fault, [&] { return real_.ReadAt(handle, offset, buffer, size, done); });
}

IoStatus FaultLayer::WriteAt(FileHandle handle, std::uint64_t offset, const void* data,
                             std::size_t size, std::size_t* done) {
    *done = 0;
    const Fault fault = Enter(Op::WriteAt);
    // Checked after Enter, so writes refused by a full disk still appear in the log and count as
    // steps.
    if (diskFull_) return IoStatus::NoSpace;
    if (Fails(fault)) return StatusOf(fault);
    const bool cut = CutsShort(fault);
    // Half of one byte would be no progress at all, so this reports a full disk instead of success
    // with 0 done.
    if (cut && size <= 1) return IoStatus::NoSpace;
    // A cut write of 4096 bytes asks for 2048 and returns the real status, so the caller learns of
    // the shortfall from done alone.
    const IoStatus status = real_.WriteAt(handle, offset, data, cut ? size / 2 : size, done);
    // Records what was really written, not what was asked for.
    if (status == IoStatus::Ok) writes.push_back({offset, *done});
    // From here on writes and copies fail until Reset; the half just written stays.
    if (fault == Fault::ShortThenNoSpace) diskFull_ = true;
    if (fault == Fault::StopMidway) raise(SIGSTOP);
    return status;
}

IoStatus FaultLayer::CopyRange(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                               std::uint64_t toOffset, std::uint64_t size, std::uint64_t* done) {
    *done = 0;
    const Fault fault = Enter(Op::CopyRange);
    if (diskFull_) return IoStatus::NoSpace;
    if (Fails(fault)) return StatusOf(fault);
    const bool cut = CutsShort(fault);
    if (cut && size <= 1) return IoStatus::NoSpace;
    // Cut like a write, but not noted in writes, which therefore lists WriteAt ranges alone.
    const IoStatus status =
        real_.CopyRange(from, fromOffset, to, toOffset, cut ? size / 2 : size, done);
    // The same flag as in WriteAt, so a disk filled by a copy refuses later writes as well.
    if (fault == Fault::ShortThenNoSpace) diskFull_ = true;
    if (fault == Fault::StopMidway) raise(SIGSTOP);
    return status;
}
