// The command-line tool's system calls on Windows (system.h).
#include "system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <thread>

// Answers the tool's questions about files, folders, cores and stop requests with Win32 calls, on
// UTF-16 paths. The identity of a file comes from opening it and asking the handle, since the
// folder listing carries none and marks every inode as not known. Error codes from GetLastError
// are put into words by CannotReadReason. The console handler leaves the first stop request in one
// atomic, which StopRequest reads.
PathKind LookUp(const NativeChar* path, FileIdentity* identity, int* cause) {
    // Access 0 asks for attributes only, and full sharing keeps other programs' opens working.
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened. Links are followed, as no
    // flag asks for the link itself.
    const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PathKind::Missing;
        if (cause) *cause = static_cast<int>(error);
        return PathKind::Unknown;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = GetFileInformationByHandle(file, &info);
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (!known) return PathKind::Unknown;
    identity->device = info.dwVolumeSerialNumber;
    // The cast comes before the shift, since a 32-bit value cannot be shifted by 32. High 1 and
    // low 2 give 4294967298.
    identity->file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    // Folders have been dealt with above, so what is on a disk here is a file; pipes and character
    // devices are Special.
    return type == FILE_TYPE_DISK ? PathKind::File : PathKind::Special;
}

const char* CannotReadReason(int cause) {
    switch (cause) {
    case ERROR_ACCESS_DENIED: return "cannot be read: permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "cannot be read: in use by another program";
    case ERROR_CANT_RESOLVE_FILENAME: return "cannot be read: symbolic link loop";
    case ERROR_FILENAME_EXCED_RANGE: return "cannot be read: name too long";
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR: return "cannot be read: the file system is not reachable";
    default: return "cannot be read";
    }
}

bool ListFolder(const NativeChar* folder, FolderListing* listing, int* cause) {
    listing->names.clear();
    listing->entries.clear();
    listing->inodesTrusted = false; // the listing gives no file identity here
    NativeString pattern(folder);
    AppendEntryName(&pattern, L"*");
    WIN32_FIND_DATAW found;
    // FindExInfoBasic leaves out the short 8.3 names, which nothing here uses.
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        *cause = static_cast<int>(GetLastError());
        // The root of a drive has no "." or "..", so an empty one matches nothing. That is an
        // empty folder and not a failure.
        return *cause == ERROR_FILE_NOT_FOUND;
    }
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        // The reparse bit is tested first because a link to a folder has the directory bit as
        // well. Junctions and other reparse points count as Link too.
        const DWORD attributes = found.dwFileAttributes;
        // The listing gives no file identity here: each file is looked up.
        const EntryType type = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? EntryType::Link
                               : attributes & FILE_ATTRIBUTE_DIRECTORY   ? EntryType::Folder
                                                                         : EntryType::File;
        const std::size_t length = std::wcslen(name);
        // The entry goes in before its name is appended, while names.size() is still where the
        // name will start.
        listing->entries.push_back({listing->names.size(), length, type, false, 0});
        listing->names.append(name, length);
    } while (FindNextFileW(search, &found));
    *cause = static_cast<int>(GetLastError());
    // The error was taken before this call, which may change it. After a full listing it is
    // ERROR_NO_MORE_FILES, so success shows in the returned value, not in a zero `cause`.
    FindClose(search);
    return *cause == ERROR_NO_MORE_FILES;
}

// Mounted folders are reached as folders, and looked up as such.
std::vector<Mount> Mounts() { return {}; }

// Only the walk of an overlay asks, and Windows has none.
bool LookUpRegularFile(const NativeChar*, FileFacts*) { return false; }

NativeString ResolvedPath(const NativeChar* path) { return path; }

NativeString WorkingFolder() {
    // The folder may change size between the two calls: asked again until
    // the buffer holds it.
    NativeString folder(MAX_PATH, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) return {};
        // The call returns the length without the final null if the path fits, else the size
        // needed with it. For a path of 300 characters the first try returns 301, and the second,
        // with 301 units, returns 300.
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);
    }
    return {};
}

void AppendEntryName(NativeString* folder, NativeView name) {
    // The path's operator/ adds a separator only where one is missing: "a" and "b" give "a\b",
    // while "C:\" and "b" give "C:\b".
    const std::filesystem::path joined = std::filesystem::path(*folder) / name;
    *folder = joined.native();
}

// Windows paths are UTF-16 already.
void EditorPath(NativeView path, WString* editorPath) { editorPath->assign(path); }

WString EditorPath(const std::filesystem::path& path) { return path.native(); }

void AppendDisplayPath(std::string* out, NativeView text) {
    // The loop has no step of its own: NextCodePoint moves `at` through the pointer.
    for (std::size_t at = 0; at < text.size();)
        AppendUtf8(*out, NextCodePoint(text.data(), text.size(), &at));
}

std::string DisplayPath(const std::filesystem::path& path) {
    std::string out;
    AppendDisplayPath(&out, path.native());
    return out;
}

namespace {

std::atomic<int> stopRequest{0};

// The system calls this on a thread of its own, hence the atomic.
BOOL WINAPI NoteStopRequest(DWORD event) {
    // Closing the console, logging off and shutting down are not noted here; FALSE passes them to
    // the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int none = 0;
    // The first request is noted and handled; the next goes to the default
    // handler, which ends the program.
    return stopRequest.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGBREAK)
               ? TRUE
               : FALSE;
}

} // namespace

void CatchStopRequests() { SetConsoleCtrlHandler(NoteStopRequest, TRUE); }

int StopRequest() { return stopRequest.load(std::memory_order_relaxed); }

std::filesystem::path PathFromListEntry(std::string_view bytes) {
    // MultiByteToWideChar fails for a length of 0, so an empty entry is answered before it.
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    // The first call only counts the UTF-16 units and the second fills them in: the two bytes C3
    // A9 need one unit. With flags 0, invalid bytes are replaced and do not make the call fail.
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), units);
    return std::filesystem::path(text);
}

std::FILE* OpenForReading(const std::filesystem::path& file) {
    return _wfopen(file.c_str(), L"rb");
}

std::FILE* OpenStandardInputBinary() {
    // In text mode the runtime would turn CR LF into LF and take a Ctrl-Z byte for the end of the
    // input.
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
}

unsigned UsableCores() {
    DWORD_PTR process = 0, system = 0;
    unsigned cores = 0;
    // Each turn clears the lowest set bit, so the mask 1011 takes three turns and gives 3 cores.
    // If the call fails or the mask is 0, hardware_concurrency is asked.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process; process &= process - 1) ++cores;
    if (!cores) cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

// The process's handle table takes no lock that the workers would wait on.
void TakeOwnFileTable() {}

bool StderrIsTerminal() {
    DWORD mode;
    // The call succeeds only for a console handle, so an error stream sent to a file or a pipe
    // gives false. The mode itself is not used.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The output is UTF-8; a console shows it as such.
void PrepareStandardStreams() { SetConsoleOutputCP(CP_UTF8); }
