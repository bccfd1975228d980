// Where journals live and the file operations they need, beside the
// system.h of the tool: the private folder, a journal file written by
// appending and made durable, reading one back, the marker of an undone run,
// and the in-place reads and writes of an undo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system.h"

// The folder of the journals: $XDG_STATE_HOME/tarnwick, else
// ~/.local/state/tarnwick; %LOCALAPPDATA%\Tarnwick on Windows. False, with
// the reason, if none can be named.
bool JournalFolder(NativeString* folder, std::string* error);

// Makes the folder (and its parents) if it is missing, private to the user
// (0700), and makes its creation durable. An existing folder is made 0700.
bool MakePrivateFolder(const NativeString& folder, std::string* error);

// The names (not paths) of the journals in the folder, in no order.
bool ListJournalNames(const NativeString& folder, std::vector<NativeString>* names);

// A journal being written: created new (0600), appended to, made durable.
class JournalFile {
public:
    JournalFile() = default;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;
    ~JournalFile() { Close(); }

    // Creates the file, which must not exist, holding `first`: the bytes are
    // durable before the name appears, so a crash never leaves a journal
    // without its header. The name is durable too.
    bool Create(const NativeString& path, const std::string& first, std::string* error);
    // Writes the bytes at the end, and with `durable` makes them durable
    // before returning.
    bool Append(const std::string& bytes, bool durable, std::string* error);
    void Close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Deletes a file; false if it could not.
bool RemoveFile(const NativeString& path);
// True if something exists at the path.
bool PathExists(const NativeString& path);
// Reads a whole regular file of at most `most` bytes.
bool ReadWholeFile(const NativeString& path, std::size_t most, std::string* bytes,
                   std::string* error);
// Writes `bytes` as the file `path` (0600) so that a crash leaves either the
// old state or the whole new file: a file beside it, made durable, renamed.
bool WriteFileDurably(const NativeString& path, const std::string& bytes, std::string* error);

// A file opened for an undo's in-place write.
class UndoTarget {
public:
    UndoTarget() = default;
    UndoTarget(const UndoTarget&) = delete;
    UndoTarget& operator=(const UndoTarget&) = delete;
    ~UndoTarget() { Close(); }

    enum class Opened { Ok, Missing, NotRegular, Failed };
    // Opens the path for reading, and for writing unless `readOnly`; gives
    // the file's identity and size. *error says why on Failed.
    Opened Open(const NativeString& path, bool readOnly, FileIdentity* identity,
                std::uint64_t* size, std::string* error);
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size, std::string* error);
    bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size,
                 std::string* error);
    void Close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
