// What the command-line tool needs from the operating system beyond the
// standard library. system_posix.cpp has the Linux side and
// system_windows.cpp the Windows side; main_posix.cpp and main_windows.cpp
// are the two entries (main, and wmain with the UTF-16 arguments).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "utf16.h"

// One argument as the program received it: its text, for option parsing and
// messages, and the same argument as a file-system path.
struct Argument {
    std::string text;
    std::filesystem::path path;
};

// Paths as the system spells them: bytes on Linux, UTF-16 on Windows.
using NativeChar = std::filesystem::path::value_type;
using NativeString = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<NativeChar>;

// The identity of a file: two paths with equal identities name the same file.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t file;
    bool operator==(const FileIdentity&) const = default;
};

// What a path names, following symbolic links, found with one look-up.
enum class PathKind {
    Missing, // nothing by that name
    Folder,
    File,    // a regular file
    Special, // anything else that exists: a FIFO, a device, a socket
    Unknown, // it may exist, but cannot be looked at; `identity` is not set
};
// `cause`, if given, is set for Unknown to the reason the system gave (see
// CannotReadReason).
PathKind LookUp(const NativeChar* path, FileIdentity* identity, int* cause = nullptr);

// "cannot be read: <the cause>" for a system error number (errno, or the
// Windows error), or "cannot be read" for 0 and causes without a name.
const char* CannotReadReason(int cause);

// One entry of a folder as its listing gives it, without a look-up.
enum class EntryType { File, Folder, Link, Other };
struct FolderEntry {
    std::size_t nameAt;     // in FolderListing::names
    std::size_t nameLength;
    EntryType type;
    bool inodeKnown;        // the listing gave an inode number (see FolderListing)
    std::uint64_t inode;
};
struct FolderListing {
    NativeString names;     // every name, one after another
    std::vector<FolderEntry> entries;
    // The folder's file system lists true inode numbers (ext4, XFS, Btrfs,
    // tmpfs): a known `inode` with the folder's device is the identity of the
    // file itself, unless something is mounted over it. Elsewhere (FUSE,
    // overlayfs, network and unknown file systems) the listing's numbers may
    // repeat, be made up or belong to another layer, and a file's identity
    // takes a look-up of the file.
    bool inodesTrusted = false;
    // The folder is in an overlay (overlayfs): each file is one of a layer's.
    bool onOverlay = false;
    NativeView Name(const FolderEntry& entry) const {
        return NativeView(names).substr(entry.nameAt, entry.nameLength);
    }
};
// Lists the folder's entries but "." and "..", in no particular order,
// reusing the listing's storage. False if the folder cannot be read, with
// the system's `cause` (see CannotReadReason).
bool ListFolder(const NativeChar* folder, FolderListing* listing, int* cause);

// What is mounted where, as this process sees it (absolute paths without
// links); empty where the system does not say.
struct Mount {
    NativeString point;
    bool overlay = false;
    // An overlay's layers where its options name them by absolute paths:
    // the upper one (or empty) and the lower ones, top first.
    NativeString upper;
    std::vector<NativeString> lowers;
};
std::vector<Mount> Mounts();

// What a look-up of a regular file gives; false for anything else.
struct FileFacts {
    FileIdentity identity;
    std::uint64_t size;
    std::int64_t modified; // nanoseconds
};
bool LookUpRegularFile(const NativeChar* path, FileFacts* facts);
// The path made absolute with every link resolved, or empty if it cannot be.
NativeString ResolvedPath(const NativeChar* path);
// The process's working folder as an absolute path (links resolved, as the
// system keeps it), or empty if the system cannot say.
NativeString WorkingFolder();

// Turns `folder` into the path of its entry `name`, with a separator only
// where one is needed, as std::filesystem::path's operator/ does.
void AppendEntryName(NativeString* folder, NativeView name);

// The path as the metadata editor takes it: UTF-16 that the editor turns back
// into exactly this path, into `editorPath` (its storage reused).
void EditorPath(NativeView path, WString* editorPath);
WString EditorPath(const std::filesystem::path& path);

// The path as it is shown in the output: on Linux its bytes as they are.
void AppendDisplayPath(std::string* out, NativeView path);
std::string DisplayPath(const std::filesystem::path& path);

// A path of a --files-from list from its bytes: on Linux the path's own
// bytes, on Windows UTF-8.
std::filesystem::path PathFromListEntry(std::string_view bytes);

// Opens a file for reading in binary mode, or the standard input so; null
// with errno set if it cannot be opened.
std::FILE* OpenForReading(const std::filesystem::path& file);
std::FILE* OpenStandardInputBinary();

// The cores this process may run on: those of its CPU affinity, and no more
// than its control groups' CPU quota allows (Linux); at least 1.
unsigned UsableCores();

// Gives the calling thread a table of open files of its own (on Linux), so
// that the opens and closes of many workers do not wait on one lock. Files
// that the thread opens from then on are its own; those open before stay
// shared.
void TakeOwnFileTable();

// True if the standard error stream is a terminal (for the progress line).
bool StderrIsTerminal();

// Readies the standard streams for the run. On Linux a reader that goes away
// (a closed pipe) must not end the run between two files.
void PrepareStandardStreams();

// From here on a request to stop (SIGINT or SIGTERM; Ctrl-C or Ctrl-Break on
// Windows) is only noted, for the run to stop in good order. A second request
// ends the program at once, as the system would.
void CatchStopRequests();
// The number of the signal that first asked to stop, or 0.
int StopRequest();
