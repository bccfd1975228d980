// Runs a fuzz target over files, for builds without libFuzzer: each argument is
// a file or a folder of files, and every file is one input. ctest uses it to
// replay the seed corpus and the inputs of past findings on every build,
// including the sanitizer build.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::fprintf(stderr, "input %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

int Run(const std::string& path, int& count) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "no such input: %s\n", path.c_str());
        return 1;
    }
    if (!S_ISDIR(info.st_mode)) {
        ++count;
        return RunFile(path);
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return 1;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    int failures = 0;
    for (const std::string& name : names) failures += Run(path + "/" + name, count);
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    int failures = 0;
    int count = 0;
    for (int i = 1; i < argc; ++i) failures += Run(argv[i], count);
    std::fprintf(stderr, "%d inputs replayed\n", count);
    if (count == 0) return 1; // an empty corpus proves nothing
    return failures == 0 ? 0 : 1;
}
