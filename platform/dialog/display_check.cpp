// Whether there is a display to open the dialog on, checked before Qt starts.
#include "display_check.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool Set(const char* value) { return value && *value; }

// The first of the platforms named ("wayland;xcb" tries wayland first).
std::string_view FirstPlatform(const char* platform) {
    const std::string_view names(platform);
    return names.substr(0, names.find(';'));
}

bool NeedsDisplayServer(std::string_view platform) {
    return platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
}

} // namespace

bool DisplayAtHand(const DisplayEnvironment& environment) {
    if (Set(environment.platform) && !NeedsDisplayServer(FirstPlatform(environment.platform)))
        return true;
    return Set(environment.x11Display) || Set(environment.waylandDisplay);
}

bool CheckDisplay() {
    const DisplayEnvironment environment{std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                         std::getenv("WAYLAND_DISPLAY")};
    if (DisplayAtHand(environment)) return true;
    std::fputs("tarnwick: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not "
               "set); tarnwick-fold folds files without a window\n",
               stderr);
    return false;
}
