// The path by which a run's journal records a file: absolute, against the
// folder the run started in, so that an undo started in any folder finds the
// same file.
#pragma once

#include "system.h"

class RunFolder {
public:
    // The working folder as the run starts, taken once (see WorkingFolder).
    static RunFolder AtStart() { return RunFolder(WorkingFolder()); }
    // Relative to `folder`, an absolute path; an empty one keeps every path
    // as given.
    explicit RunFolder(NativeString folder) : folder_(std::move(folder)) {}

    // *out is `path` made absolute against the folder without looking at the
    // file system: no link is resolved and ".." stays as it is (across a
    // link it means something else than a folder up); "." pieces and doubled
    // separators go. An absolute path, and any path while the folder is not
    // known, stay as given. On Windows a path of a drive's own working folder
    // ("D:song.wma") or of the working drive's root ("\song.wma") is made
    // absolute by the system, which takes ".." lexically there.
    void Absolute(NativeView path, NativeString* out) const;
    NativeString Absolute(NativeView path) const {
        NativeString out;
        Absolute(path, &out);
        return out;
    }

private:
    NativeString folder_;
};
