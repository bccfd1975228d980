// When the dialog manager starts Qt and when it refuses for want of a display.
#include "display_check.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    DisplayEnvironment environment; // QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY
    bool atHand;
};

TEST(DisplayAtHand, Table) {
    const Case cases[] = {
        {"nothing set", {nullptr, nullptr, nullptr}, false},
        {"all empty", {"", "", ""}, false},
        {"X11 display", {nullptr, ":0", nullptr}, true},
        {"Wayland display", {nullptr, nullptr, "wayland-0"}, true},
        {"both", {nullptr, ":1", "wayland-0"}, true},
        {"empty DISPLAY", {nullptr, "", nullptr}, false},
        {"xcb named, no display", {"xcb", nullptr, nullptr}, false},
        {"xcb named, display", {"xcb", ":0", nullptr}, true},
        {"wayland named, no display", {"wayland", nullptr, nullptr}, false},
        {"wayland-egl named, no display", {"wayland-egl", "", ""}, false},
        {"list, window system first", {"wayland;xcb", nullptr, nullptr}, false},
        {"offscreen needs none", {"offscreen", nullptr, nullptr}, true},
        {"minimal needs none", {"minimal", nullptr, nullptr}, true},
        {"vnc with options", {"vnc:size=800x600", nullptr, nullptr}, true},
        {"list, offscreen first", {"offscreen;xcb", nullptr, nullptr}, true},
        {"empty platform, display", {"", ":0", nullptr}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayAtHand(c.environment), c.atHand);
    }
}

} // namespace
