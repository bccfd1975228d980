#include "platform.h"

#include <windows.h>

#include <cstdio>

bool IdentityOf(const std::filesystem::path& path, FileIdentity* identity) {
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return false;
    identity->device = info.dwVolumeSerialNumber;
    identity->file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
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
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The output is UTF-8; a console shows it as such.
void PrepareStandardStreams() { SetConsoleOutputCP(CP_UTF8); }
