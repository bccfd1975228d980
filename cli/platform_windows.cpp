/*
 * Answers the tool's questions with Win32 calls and turns UTF-16 paths into UTF-8 for the output.
 * A look-up opens the path, reads its identity and kind from that one handle and closes it again.
 */
#include "platform.h"

#include <windows.h>

#include <cstdio>

PathKind LookUp(const std::filesystem::path& path, FileIdentity* identity) {
    // An access of 0 is enough to read attributes, and the full sharing lets other programs keep
    // the file open. Without the backup flag a folder could not be opened.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                              : PathKind::Unknown;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return PathKind::Unknown;
    identity->device = info.dwVolumeSerialNumber;
    // Widened before the shift, which would otherwise overflow 32 bits: high 1 and low 2 give
    // 0x100000002.
    identity->file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
}

// Windows paths are UTF-16 already.
WString EditorPath(const std::filesystem::path& path) { return path.native(); }

std::string DisplayPath(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    std::string out;
    for (std::size_t at = 0; at < text.size();)
        AppendUtf8(out, NextCodePoint(text.data(), text.size(), &at));
    return out;
}

bool StderrIsTerminal() {
    DWORD mode;
    // The call fails for a file or a pipe, which is the test.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The output is UTF-8; a console shows it as such.
void PrepareStandardStreams() { SetConsoleOutputCP(CP_UTF8); }
