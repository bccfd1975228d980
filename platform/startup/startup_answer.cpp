// What the Linux start-up answers itself: --help and --version.
#include "startup_answer.h"

#include <cstring>

#include "tarnwick_version.h"

namespace {

const char kHelp[] = R"(Usage: tarnwick [PATH]
       tarnwick --help | --version

Opens Tarnwick's dialog, with PATH listed when one is given. Drop files onto
the list from a file manager, then press OK (or click the dialog and press
Enter) to fold the "Title", "WM/AlbumTitle" and "WM/AlbumArtist" tags of every
listed file in place: the full-width forms of ASCII (U+FF01..U+FF5D) become
ASCII and the ideographic space (U+3000) a space. A file is written only when
one of its tags changed. Escape closes the dialog and changes nothing.

Everything after the program's name is one path: several arguments are joined
with blanks into one entry. To fold many files at once, drop them onto the
dialog or use tarnwick-fold, which folds files and folders without a window.

The exit status is 0.
)";

} // namespace

StartupAnswer StartupAnswerFor(int count, const char* const* arguments) {
    if (count != 1) return StartupAnswer::None;
    if (std::strcmp(arguments[0], "--help") == 0) return StartupAnswer::Help;
    if (std::strcmp(arguments[0], "--version") == 0) return StartupAnswer::Version;
    return StartupAnswer::None;
}

std::string StartupAnswerText(StartupAnswer answer) {
    switch (answer) {
    case StartupAnswer::Help: return kHelp;
    case StartupAnswer::Version: return "tarnwick " TARNWICK_VERSION_TEXT "\n";
    case StartupAnswer::None: break;
    }
    return {};
}
