// tarnwick-bench-pass LABEL LISTFILE
//   Runs the batch's pass (one editor, ConvertFileTags per file, in list order)
//   over the files named in LISTFILE, one UTF-8 path a line, and prints one
//   row: the time, and the bytes read and written per file as the kernel
//   counts them for this process (/proc/self/io): rchar/wchar are the bytes
//   passed to read and write calls, read_bytes/write_bytes what reached or
//   would reach the storage.
// tarnwick-bench-pass --header
//   prints the heading of those rows.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "attribute_pass.h"
#include "metadata_editor.h"
#include "utf16_args.h"

namespace {

struct Io {
    unsigned long long rchar = 0, wchar = 0, readBytes = 0, writeBytes = 0;
};

Io ReadIo() {
    Io io;
    std::ifstream in("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value) {
        if (key == "rchar:") io.rchar = value;
        else if (key == "wchar:") io.wchar = value;
        else if (key == "read_bytes:") io.readBytes = value;
        else if (key == "write_bytes:") io.writeBytes = value;
    }
    return io;
}

const char kRow[] = "%-28s %6s %9s %8s %10s %11s %11s %11s %11s\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--header") == 0) {
        std::printf(kRow, "set", "files", "MB/file", "seconds", "files/s", "rchar/file",
                    "wchar/file", "read_B/file", "write_B/file");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarnwick-bench-pass LABEL LISTFILE | --header\n");
        return 2;
    }
    std::vector<WideString> paths;
    double bytes = 0;
    std::ifstream list(argv[2]);
    for (std::string line; std::getline(list, line);) {
        if (line.empty()) continue;
        struct stat st {};
        if (stat(line.c_str(), &st) == 0) bytes += static_cast<double>(st.st_size);
        paths.push_back(ArgToUtf16(line.c_str()));
    }
    if (paths.empty()) {
        std::fprintf(stderr, "no files in %s\n", argv[2]);
        return 1;
    }

    IWMMetadataEditor* editor = nullptr;
    if (FAILED(WMCreateEditor(&editor)) || !editor) {
        std::fprintf(stderr, "WMCreateEditor failed\n");
        return 1;
    }
    const Io before = ReadIo();
    const auto start = std::chrono::steady_clock::now();
    for (const WideString& path : paths) ConvertFileTags(editor, path.c_str());
    const auto stop = std::chrono::steady_clock::now();
    const Io after = ReadIo();
    editor->Release();

    const double n = static_cast<double>(paths.size());
    const double seconds = std::chrono::duration<double>(stop - start).count();
    char cells[8][32];
    std::snprintf(cells[0], sizeof cells[0], "%zu", paths.size());
    std::snprintf(cells[1], sizeof cells[1], "%.2f", bytes / n / 1e6);
    std::snprintf(cells[2], sizeof cells[2], "%.4f", seconds);
    std::snprintf(cells[3], sizeof cells[3], "%.0f", n / seconds);
    std::snprintf(cells[4], sizeof cells[4], "%.0f", (after.rchar - before.rchar) / n);
    std::snprintf(cells[5], sizeof cells[5], "%.0f", (after.wchar - before.wchar) / n);
    std::snprintf(cells[6], sizeof cells[6], "%.0f", (after.readBytes - before.readBytes) / n);
    std::snprintf(cells[7], sizeof cells[7], "%.0f", (after.writeBytes - before.writeBytes) / n);
    std::printf(kRow, argv[1], cells[0], cells[1], cells[2], cells[3], cells[4], cells[5],
                cells[6], cells[7]);
    return 0;
}
