// The Linux start-up: `tarnwick --help` and `tarnwick --version` are answered
// here; otherwise the arguments become the command-line tail, wWinMain runs,
// and its result is the exit code.
#include <windows.h>

#include <cstdio>

#include "command_line_tail.h"
#include "startup_answer.h"

int main(int argc, char** argv) {
    const StartupAnswer answer = StartupAnswerFor(argc - 1, argv + 1);
    if (answer != StartupAnswer::None) {
        const std::string text = StartupAnswerText(answer);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    std::u16string tail = MakeCommandLineTail(argc - 1, argv + 1);
    return wWinMain(nullptr, nullptr, tail.data(), SW_SHOWDEFAULT);
}
