// Windows entry: the arguments are UTF-16, and so are the paths they name.
#include "fold_tool.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<Argument> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        arguments.push_back({DisplayPath(path), path});
    }
    return RunFoldTool(arguments);
}
