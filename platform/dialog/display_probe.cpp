// Whether a display server answers: a connection made with the libraries that
// Qt's xcb and wayland plug-ins use, loaded at run time so that the program
// does not link them. A library that is missing means that the plug-in that
// needs it cannot load either: no display.
//
// A connection that answered stays open until CloseDisplayProbes: an X server
// whose last client leaves resets itself, and refuses connections while it
// does, so closing it before Qt connects could cost the very display it found.
#include "display_check.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// An open connection and the library it came from.
struct Probe {
    void* library = nullptr;
    void* connection = nullptr;
    void (*disconnect)(void*) = nullptr;

    void Close() {
        if (connection) disconnect(connection);
        if (library) dlclose(library);
        *this = Probe();
    }
};

Probe g_x11;
Probe g_wayland;

void* Symbol(void* library, const char* name) { return dlsym(library, name); }

bool X11Answers(const char* display) {
    g_x11.Close();
    Probe probe;
    probe.library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!probe.library) return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    const auto connect = reinterpret_cast<Connect>(Symbol(probe.library, "xcb_connect"));
    const auto hasError =
        reinterpret_cast<HasError>(Symbol(probe.library, "xcb_connection_has_error"));
    probe.disconnect = reinterpret_cast<void (*)(void*)>(Symbol(probe.library, "xcb_disconnect"));
    if (!connect || !hasError || !probe.disconnect) {
        probe.Close();
        return false;
    }
    // A failed connect still returns a connection object, in its error state.
    probe.connection = connect(display, nullptr);
    if (!probe.connection || hasError(probe.connection) != 0) {
        probe.Close();
        return false;
    }
    g_x11 = probe;
    return true;
}

// A name that is not a path is a socket in XDG_RUNTIME_DIR; without that
// folder there is none, and the library would say so on standard error.
bool WaylandSocketNamed(const char* display) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return display[0] == '/' || (folder && folder[0] == '/');
}

bool WaylandAnswers(const char* display) {
    g_wayland.Close();
    if (!WaylandSocketNamed(display)) return false;
    Probe probe;
    probe.library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!probe.library) return false;
    using Connect = void* (*)(const char*);
    const auto connect = reinterpret_cast<Connect>(Symbol(probe.library, "wl_display_connect"));
    probe.disconnect =
        reinterpret_cast<void (*)(void*)>(Symbol(probe.library, "wl_display_disconnect"));
    // The name as WAYLAND_DISPLAY gives it: a socket in XDG_RUNTIME_DIR, or
    // an absolute path.
    probe.connection = connect && probe.disconnect ? connect(display) : nullptr;
    if (!probe.connection) {
        probe.Close();
        return false;
    }
    g_wayland = probe;
    return true;
}

} // namespace

const DisplayReach kSystemDisplayReach{X11Answers, WaylandAnswers};

void CloseDisplayProbes() {
    g_x11.Close();
    g_wayland.Close();
}
