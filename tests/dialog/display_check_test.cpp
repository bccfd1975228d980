// When the dialog manager starts Qt, on which platform, and when it refuses
// for want of a display; the line that says so.
#include "display_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Which display servers answer in a case, and what was asked.
bool g_x11Answers = true;
bool g_waylandAnswers = true;
// Probes in the order they were made, each as server and name, such as "x11 :0". It grows until a
// test clears it.
std::vector<std::string> g_asked;

bool X11(const char* display) {
    g_asked.push_back(std::string("x11 ") + display);
    return g_x11Answers;
}
bool Wayland(const char* display) {
    g_asked.push_back(std::string("wayland ") + display);
    return g_waylandAnswers;
}
// Takes the place of kSystemDisplayReach, so the results do not depend on the machine the tests
// run on.
const DisplayReach kReach{X11, Wayland};

struct Case {
    const char* what;
    // The optional fourth value is a Wayland connection handed down by the parent process, given
    // as a descriptor number in text.
    DisplayEnvironment environment; // QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY
    bool atHand;
};

// With every server answering, the result depends on the variables alone. An empty variable counts
// as unset, a named window system still needs its display, and a platform that draws without one
// needs nothing, even with options after a colon or with others behind it in a list.
TEST(ChooseDisplay, EveryDisplaySetAnswers) {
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
        {"handed-down Wayland connection", {nullptr, nullptr, nullptr, "3"}, true},
    };
    g_x11Answers = g_waylandAnswers = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseDisplay(c.environment, kReach).atHand, c.atHand);
    }
}

struct ReachCase {
    const char* what;
    DisplayEnvironment environment;
    bool x11Answers, waylandAnswers;
    bool atHand;
    // Null has two meanings: with atHand true the choice is left to Qt or to QT_QPA_PLATFORM, with
    // atHand false there is nothing to start.
    const char* platform; // the one Qt is told to take, or null
    // The complete list in order, so a probe too many fails as surely as one missing.
    std::vector<std::string> asked;
};

TEST(ChooseDisplay, DisplaysThatDoNotAnswer) {
    // With no platform named, each display that is set is asked, X11 first, and a platform is
    // returned only if exactly one answers. For ":999" silent and "wayland-0" answering that is
    // "wayland"; if both answer, Qt chooses. A named platform limits the questions to its own
    // display, so xcb on a silent ":999" fails although Wayland would answer. A list is asked in
    // its own order, and one of separators only counts as no name.
    const ReachCase cases[] = {
        {"X11 only, answers", {nullptr, ":0", nullptr}, true, false, true, "xcb", {"x11 :0"}},
        {"X11 only, silent", {nullptr, ":999", nullptr}, false, true, false, nullptr,
         {"x11 :999"}},
        {"Wayland only, answers", {nullptr, nullptr, "wayland-0"}, false, true, true, "wayland",
         {"wayland wayland-0"}},
        {"Wayland only, silent", {nullptr, nullptr, "nonexistent"}, true, false, false, nullptr,
         {"wayland nonexistent"}},
        {"Wayland by absolute path, silent", {nullptr, nullptr, "/nowhere/wl"}, true, false,
         false, nullptr, {"wayland /nowhere/wl"}},
        {"both silent", {nullptr, ":999", "nonexistent"}, false, false, false, nullptr,
         {"x11 :999", "wayland nonexistent"}},
        {"both answer: Qt chooses", {nullptr, ":0", "wayland-0"}, true, true, true, nullptr,
         {"x11 :0", "wayland wayland-0"}},
        {"X11 silent, Wayland answers", {nullptr, ":999", "wayland-0"}, false, true, true,
         "wayland", {"x11 :999", "wayland wayland-0"}},
        {"Wayland silent, X11 answers", {nullptr, ":0", "nonexistent"}, true, false, true, "xcb",
         {"x11 :0", "wayland nonexistent"}},
        {"xcb named, silent, Wayland answers", {"xcb", ":999", "wayland-0"}, false, true, false,
         nullptr, {"x11 :999"}},
        {"wayland named, answers", {"wayland", ":0", "wayland-0"}, true, true, true, nullptr,
         {"wayland wayland-0"}},
        {"list: wayland silent, xcb answers", {"wayland;xcb", ":0", "nonexistent"}, true, false,
         true, nullptr, {"wayland nonexistent", "x11 :0"}},
        {"list: both silent", {"wayland;xcb", ":999", "nonexistent"}, false, false, false,
         nullptr, {"wayland nonexistent", "x11 :999"}},
        {"offscreen asks nobody", {"offscreen", ":999", "nonexistent"}, false, false, true,
         nullptr, {}},
        {"separators only: Qt chooses", {";", ":999", nullptr}, false, false, false, nullptr,
         {"x11 :999"}},
        {"handed-down connection is not probed", {nullptr, nullptr, "wayland-0", "3"}, false,
         false, true, "wayland", {}},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_x11Answers = c.x11Answers;
        g_waylandAnswers = c.waylandAnswers;
        // Otherwise the probes of the case before would still be in the list.
        g_asked.clear();
        const DisplayChoice choice = ChooseDisplay(c.environment, kReach);
        EXPECT_EQ(choice.atHand, c.atHand);
        // Compares the text and not the pointers, takes two nulls as equal, and tells null from an
        // empty string.
        EXPECT_STREQ(choice.platform, c.platform);
        EXPECT_EQ(g_asked, c.asked);
    }
}

// The reason is built from the variables alone, without asking any server. Set displays are named
// with their values, joined by "or" if there are two; empty ones count as not set.
TEST(NoDisplayLine, SaysWhatWasMissing) {
    const std::string head = "tarnwick: no display to open the window on (";
    const std::string tail = "); tarnwick-fold folds files without a window\n";
    const std::pair<DisplayEnvironment, std::string> cases[] = {
        {{nullptr, nullptr, nullptr}, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {{"xcb", "", ""}, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {{nullptr, ":999", nullptr}, "no display answers at DISPLAY=:999"},
        {{nullptr, nullptr, "nonexistent"}, "no display answers at WAYLAND_DISPLAY=nonexistent"},
        {{nullptr, ":999", "nonexistent"},
         "no display answers at DISPLAY=:999 or WAYLAND_DISPLAY=nonexistent"},
    };
    for (const auto& [environment, why] : cases) {
        SCOPED_TRACE(why);
        // The whole line is compared, its newline included.
        EXPECT_EQ(NoDisplayLine(environment), head + why + tail);
    }
}

// The system's own connections, on names that no server can hold.
TEST(SystemDisplayReach, NamesWithNoServerDoNotAnswer) {
    // X11 display n belongs to TCP port 6000 + n, and 6000 + 65000 = 71000 lies above the highest
    // port, 65535.
    EXPECT_FALSE(kSystemDisplayReach.x11(":65000"));
    // An absolute path is used as the socket itself, not looked up in the runtime directory, and
    // this one lies in a folder that does not exist.
    EXPECT_FALSE(kSystemDisplayReach.wayland("/nonexistent/tarnwick-wayland-0"));
    CloseDisplayProbes();
    CloseDisplayProbes(); // closing twice is harmless
}

} // namespace
