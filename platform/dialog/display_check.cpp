// The decision whether Qt can be started, and on which window-system
// platform, from the environment and from which display servers answer.
#include "display_check.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool Set(const char* value) { return value && *value; }

// A platform's name without its options ("vnc:size=800x600" is vnc).
std::string_view PlatformName(std::string_view entry) { return entry.substr(0, entry.find(':')); }

bool IsX11(std::string_view name) { return name.starts_with("xcb"); }
bool IsWayland(std::string_view name) { return name.starts_with("wayland"); }

// Each display server is asked at most once, and only when it is needed.
class Answers {
public:
    Answers(const DisplayEnvironment& environment, const DisplayReach& reach)
        : environment_(environment), reach_(reach) {}

    bool X11() {
        if (x11_ < 0) x11_ = Set(environment_.x11Display) && reach_.x11(environment_.x11Display);
        return x11_ > 0;
    }
    bool Wayland() {
        if (wayland_ < 0)
            wayland_ = Set(environment_.waylandSocket) ||
                       (Set(environment_.waylandDisplay) &&
                        reach_.wayland(environment_.waylandDisplay));
        return wayland_ > 0;
    }

private:
    const DisplayEnvironment& environment_;
    const DisplayReach& reach_;
    int x11_ = -1;
    int wayland_ = -1;
};

// Qt tries the platforms of a list in order and takes the first that starts.
bool NamedPlatformStarts(std::string_view names, Answers& answers) {
    bool named = false;
    while (!names.empty()) {
        const std::size_t end = names.find(';');
        const std::string_view name = PlatformName(names.substr(0, end));
        names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
        if (name.empty()) continue;
        named = true;
        if (IsX11(name) ? answers.X11() : IsWayland(name) ? answers.Wayland() : true) return true;
    }
    // A list of nothing but separators names no platform: Qt takes its own.
    return !named && (answers.X11() || answers.Wayland());
}

} // namespace

DisplayChoice ChooseDisplay(const DisplayEnvironment& environment, const DisplayReach& reach) {
    Answers answers(environment, reach);
    if (Set(environment.platform))
        return {NamedPlatformStarts(environment.platform, answers), nullptr};
    const bool x11 = answers.X11();
    const bool wayland = answers.Wayland();
    if (x11 && wayland) return {true, nullptr};
    if (x11) return {true, "xcb"};
    if (wayland) return {true, "wayland"};
    return {false, nullptr};
}

std::string NoDisplayLine(const DisplayEnvironment& environment) {
    std::string why;
    if (!Set(environment.x11Display) && !Set(environment.waylandDisplay)) {
        why = "DISPLAY and WAYLAND_DISPLAY are not set";
    } else {
        why = "no display answers at ";
        if (Set(environment.x11Display)) why += std::string("DISPLAY=") + environment.x11Display;
        if (Set(environment.x11Display) && Set(environment.waylandDisplay)) why += " or ";
        if (Set(environment.waylandDisplay))
            why += std::string("WAYLAND_DISPLAY=") + environment.waylandDisplay;
    }
    return "tarnwick: no display to open the window on (" + why +
           "); tarnwick-fold folds files without a window\n";
}

DisplayChoice CheckDisplay() {
    const DisplayEnvironment environment{std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                         std::getenv("WAYLAND_DISPLAY"),
                                         std::getenv("WAYLAND_SOCKET")};
    const DisplayChoice choice = ChooseDisplay(environment, kSystemDisplayReach);
    if (!choice.atHand) std::fputs(NoDisplayLine(environment).c_str(), stderr);
    return choice;
}
