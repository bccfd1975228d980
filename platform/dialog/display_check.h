// Whether the dialog manager has a display to open its window on, checked
// before Qt starts: Qt's window-system platforms abort the process when they
// find none.
#pragma once

// The environment that decides it: QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY, each null when unset.
struct DisplayEnvironment {
    const char* platform;
    const char* x11Display;
    const char* waylandDisplay;
};

// True when Qt can be started: a platform is named that needs no display
// server (offscreen, minimal, vnc, eglfs, linuxfb, ...), or DISPLAY or
// WAYLAND_DISPLAY is set and not empty. With no platform named, or one of the
// window-system platforms (xcb, wayland, wayland-egl, ...), it needs one of the
// two.
bool DisplayAtHand(const DisplayEnvironment& environment);

// DisplayAtHand for this process's environment. When it is false, writes the
// one line that says so to standard error.
bool CheckDisplay();
