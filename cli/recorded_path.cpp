// Paths made absolute against the run's folder, for the journal.
#include "recorded_path.h"

#include <system_error>

namespace {

#ifdef _WIN32
constexpr NativeChar kSeparator = L'\\';
bool IsSeparator(NativeChar c) { return c == L'\\' || c == L'/'; }
bool IsDriveLetter(NativeChar c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
#else
constexpr NativeChar kSeparator = '/';
bool IsSeparator(NativeChar c) { return c == '/'; }
#endif

// OfTheSystem arises on Windows alone, for paths that need the system's own working folders.
enum class Form { Absolute, Relative, OfTheSystem };

Form FormOf(NativeView path) {
#ifdef _WIN32
    // "C:\x", "\\server\share\x", "\\?\C:\x": absolute. "C:x" and "\x" lean
    // on a working folder other than the one taken at the start.
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':')
        return path.size() >= 3 && IsSeparator(path[2]) ? Form::Absolute : Form::OfTheSystem;
    // "\\server" with two separators is absolute; "\x" with one depends on the working drive.
    if (!path.empty() && IsSeparator(path[0]))
        return path.size() >= 2 && IsSeparator(path[1]) ? Form::Absolute : Form::OfTheSystem;
    return Form::Relative;
#else
    return !path.empty() && path[0] == '/' ? Form::Absolute : Form::Relative;
#endif
}

bool IsDot(NativeView piece) { return piece.size() == 1 && piece[0] == NativeChar('.'); }

} // namespace

void RunFolder::Absolute(NativeView path, NativeString* out) const {
    const Form form = FormOf(path);
    if (folder_.empty() || path.empty() || form == Form::Absolute) {
        out->assign(path);
        return;
    }
#ifdef _WIN32
    if (form == Form::OfTheSystem) {
        // With an error code the call does not throw, and a failure keeps the path as given.
        std::error_code failed;
        const std::filesystem::path made = std::filesystem::absolute(std::filesystem::path(path), failed);
        if (failed) out->assign(path);
        else *out = made.native();
        return;
    }
#endif
    // Adds the path's names one by one to the folder: "/home/u" with "./a//b/" gives
    // "/home/u/a/b/". The folder is not empty here, so back() is valid; a folder "/" already ends
    // in a separator and gets no second one.
    out->assign(folder_);
    bool endsInSeparator = IsSeparator(out->back());
    bool lastWasName = false;
    // The `<=` lets a path that ends in a separator yield one last empty piece, which clears
    // `lastWasName`. For "." nothing is added, the size stays the folder's and no separator
    // follows.
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const NativeView piece = path.substr(at, end - at);
        lastWasName = !piece.empty() && !IsDot(piece);
        if (lastWasName) {
            if (!endsInSeparator) out->push_back(kSeparator);
            out->append(piece);
            endsInSeparator = false;
        }
        at = end + 1;
    }
    // "album/" and "album/." name a folder, which the separator keeps saying.
    if (!lastWasName && !endsInSeparator && out->size() > folder_.size()) out->push_back(kSeparator);
}
