// Whether the dialog manager has a display to open its window on, checked
// before Qt starts: Qt's window-system platforms abort the process when they
// find none, or cannot connect to the one named.
#pragma once

#include <string>

// The environment that decides it: QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY
// and WAYLAND_SOCKET, each null when unset.
struct DisplayEnvironment {
    const char* platform;
    const char* x11Display;
    const char* waylandDisplay;
    const char* waylandSocket = nullptr;
};

// Whether a display server answers at a DISPLAY or WAYLAND_DISPLAY value.
// Asked only for a variable that is set and not empty.
struct DisplayReach {
    bool (*x11)(const char* display);
    bool (*wayland)(const char* display);
};

// The platforms' own connections (display_probe.cpp): libxcb's xcb_connect
// and libwayland-client's wl_display_connect, loaded at run time, as Qt's
// plug-ins connect. A connection that answered stays open until
// CloseDisplayProbes, to be called once Qt has connected (or will not).
extern const DisplayReach kSystemDisplayReach;
void CloseDisplayProbes();

struct DisplayChoice {
    bool atHand;
    // The platform to start Qt with, when none is named and only one of the
    // two display servers answers ("xcb" or "wayland"); otherwise null, and
    // Qt chooses.
    const char* platform;
};

// At hand when a platform is named that needs no display server (offscreen,
// minimal, vnc, eglfs, linuxfb, ...), or one of the window-system platforms
// named (xcb, wayland, wayland-egl, ...; of a list such as "wayland;xcb", any)
// finds its display answering. With no platform named, either display will
// do. WAYLAND_SOCKET, a connection handed down, counts as an answering
// Wayland display.
DisplayChoice ChooseDisplay(const DisplayEnvironment& environment, const DisplayReach& reach);

// The one line that says there is no display: which variables were not set,
// or at which the display did not answer.
std::string NoDisplayLine(const DisplayEnvironment& environment);

// ChooseDisplay for this process's environment and the system's connections.
// When nothing is at hand, writes NoDisplayLine to standard error.
DisplayChoice CheckDisplay();
