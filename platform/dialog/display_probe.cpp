// Whether a display server answers: a connection made and closed with the
// libraries that Qt's xcb and wayland plug-ins use, loaded at run time so that
// the program does not link them. A library that is missing means that the
// plug-in that needs it cannot load either: no display.
#include "display_check.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// Calls probe with the library's symbols, or answers false without them.
template <typename Probe>
bool WithLibrary(const char* library, Probe probe) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    const bool answered = probe(handle);
    dlclose(handle);
    return answered;
}

bool X11Answers(const char* display) {
    return WithLibrary("libxcb.so.1", [display](void* library) {
        using Connect = void* (*)(const char*, int*);
        using HasError = int (*)(void*);
        using Disconnect = void (*)(void*);
        const auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
        const auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
        const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
        if (!connect || !hasError || !disconnect) return false;
        // A failed connect still returns a connection object, in its error state.
        void* connection = connect(display, nullptr);
        const bool answered = connection && hasError(connection) == 0;
        if (connection) disconnect(connection);
        return answered;
    });
}

// A name that is not a path is a socket in XDG_RUNTIME_DIR; without that
// folder there is none, and the library would say so on standard error.
bool WaylandSocketNamed(const char* display) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return display[0] == '/' || (folder && folder[0] == '/');
}

bool WaylandAnswers(const char* display) {
    if (!WaylandSocketNamed(display)) return false;
    return WithLibrary("libwayland-client.so.0", [display](void* library) {
        using Connect = void* (*)(const char*);
        using Disconnect = void (*)(void*);
        const auto connect = reinterpret_cast<Connect>(dlsym(library, "wl_display_connect"));
        const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "wl_display_disconnect"));
        if (!connect || !disconnect) return false;
        // The name as WAYLAND_DISPLAY gives it: a socket in XDG_RUNTIME_DIR, or
        // an absolute path.
        void* connection = connect(display);
        if (!connection) return false;
        disconnect(connection);
        return true;
    });
}

} // namespace

const DisplayReach kSystemDisplayReach{X11Answers, WaylandAnswers};
