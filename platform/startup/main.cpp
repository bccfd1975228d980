// The Linux start-up: the arguments become the command-line tail, wWinMain
// runs, and its result is the exit code.
#include <windows.h>

#include "command_line_tail.h"

int main(int argc, char** argv) {
    std::u16string tail = MakeCommandLineTail(argc - 1, argv + 1);
    return wWinMain(nullptr, nullptr, tail.data(), SW_SHOWDEFAULT);
}
