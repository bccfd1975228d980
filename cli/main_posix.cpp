// Linux entry: the arguments are bytes, and so are the paths they name.
#include "fold_tool.h"

int main(int argc, char** argv) {
    std::vector<Argument> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], std::filesystem::path(argv[i])});
    return RunFoldTool(arguments);
}
