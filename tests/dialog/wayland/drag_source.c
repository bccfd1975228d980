/* A Wayland client that offers a drag of files, for the dialog's drop test:
 * a window filled with one colour; a press of the pointer's first button on it
 * starts a drag (wl_data_device) that offers text/uri-list with the URIs given
 * on the command line, for copying. Wherever the drag ends, the answer is the
 * exit status: 0 when the drop was taken and finished, 1 when it was refused
 * or cancelled, 2 for a failure of its own.
 *
 *   wayland_drag_source [--mime TYPE] URI...
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

enum { kWidth = 120, kHeight = 120, kColour = 0xFFFF00FF }; /* opaque magenta */

/* Shared by the listeners, which get its address as their data pointer. It lives in main's frame,
   which outlasts each dispatch. main fills in the globals and then waits on configured and result,
   which the handlers set. */
struct state {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct wl_seat* seat;
    struct wl_data_device_manager* manager;
    struct xdg_wm_base* wm_base;
    struct wl_surface* surface;
    struct wl_pointer* pointer;
    struct wl_data_device* device;
    /* Null until the first press; pointer_button also reads it as the sign that a drag has already
       begun. */
    struct wl_data_source* source;
    /* Points at a literal or into argv, so it is not freed; payload is allocated and is freed by
       main. */
    const char* mime;
    char* payload;
    int configured;
    int result; /* -1 while the drag goes on */
};

/* Does not return, so callers carry on without a check of their own. Status 2 keeps a failure here
   apart from a refused drop, which is 1. */
static void fail(const char* what) {
    fprintf(stderr, "wayland_drag_source: %s\n", what);
    exit(2);
}

/* The drag's data, written to the fd that the drop target reads. */
static void source_target(void* data, struct wl_data_source* source, const char* mime) {
    (void)data, (void)source;
    /* A null mime is the protocol's way to say that the target accepts none of the offered types. */
    fprintf(stderr, "wayland_drag_source: target accepts %s\n", mime ? mime : "nothing");
}

/* Runs when the target asks for the data, which can happen before the drop as well as after it.
   The fd belongs to this handler. A type other than the one offered gets no bytes, just the close. */
static void source_send(void* data, struct wl_data_source* source, const char* mime, int32_t fd) {
    struct state* s = data;
    (void)source;
    if (strcmp(mime, s->mime) == 0) {
        const char* at = s->payload;
        size_t left = strlen(at);
        while (left) {
            /* A pipe may take only part of the data, so the loop moves on by what was written. An
               interrupted call is tried again; another error ends the transfer early. */
            ssize_t written = write(fd, at, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            at += written;
            left -= (size_t)written;
        }
    }
    /* Closed on both paths: the reader learns that the data is complete from end of file, and
       would go on waiting if the fd stayed open. */
    close(fd);
}

static void source_cancelled(void* data, struct wl_data_source* source) {
    struct state* s = data;
    (void)source;
    fprintf(stderr, "wayland_drag_source: cancelled\n");
    /* Ends main's event loop and becomes the exit status. */
    s->result = 1;
}

/* Leaves result alone, because the target may still be fetching the data. The outcome is known
   only when finished or cancelled arrives. */
static void source_drop_performed(void* data, struct wl_data_source* source) {
    (void)data, (void)source;
    fprintf(stderr, "wayland_drag_source: dropped\n");
}

static void source_finished(void* data, struct wl_data_source* source) {
    struct state* s = data;
    (void)source;
    fprintf(stderr, "wayland_drag_source: finished\n");
    s->result = 0;
}

static void source_action(void* data, struct wl_data_source* source, uint32_t action) {
    (void)data, (void)source;
    /* The number is the protocol's action bit: 1 for copy, 0 when no action has been agreed. */
    fprintf(stderr, "wayland_drag_source: action %u\n", action);
}

/* Filled by position, so the order must stay that of the protocol's events. */
static const struct wl_data_source_listener source_listener = {
    source_target, source_send, source_cancelled, source_drop_performed, source_finished,
    source_action,
};

/* The pointer: a press on the window starts the drag, once. */
static void pointer_enter(void* data, struct wl_pointer* p, uint32_t serial,
                          struct wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    (void)data, (void)p, (void)serial, (void)surface;
    /* Coordinates come as 24.8 fixed point; only the whole part is printed. */
    fprintf(stderr, "wayland_drag_source: pointer in at %d,%d\n", wl_fixed_to_int(x),
            wl_fixed_to_int(y));
}
/* The handlers that do nothing have to exist all the same: libwayland aborts the client when an
   event arrives whose listener entry is null. */
static void pointer_leave(void* data, struct wl_pointer* p, uint32_t serial,
                          struct wl_surface* surface) {
    (void)data, (void)p, (void)serial, (void)surface;
}
static void pointer_motion(void* data, struct wl_pointer* p, uint32_t time, wl_fixed_t x,
                           wl_fixed_t y) {
    (void)data, (void)p, (void)time, (void)x, (void)y;
}
static void pointer_button(void* data, struct wl_pointer* p, uint32_t serial, uint32_t time,
                           uint32_t button, uint32_t state) {
    struct state* s = data;
    (void)p, (void)time;
    fprintf(stderr, "wayland_drag_source: button %u %s\n", button,
            state == WL_POINTER_BUTTON_STATE_PRESSED ? "pressed" : "released");
    /* Releases, other buttons and any press after the first stop here, so one run makes at most
       one drag. */
    if (button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED || s->source) return;
    s->source = wl_data_device_manager_create_data_source(s->manager);
    wl_data_source_add_listener(s->source, &source_listener, s);
    /* The type and the actions are set before start_drag, since the source has to be complete when
       it is handed over, and the protocol allows set_actions only before that. */
    wl_data_source_offer(s->source, s->mime);
    wl_data_source_set_actions(s->source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    /* The serial has to be that of this press: the compositor checks it against the pointer grab
       the press began, and ignores the request if they do not match. NULL means no icon follows
       the pointer. */
    wl_data_device_start_drag(s->device, s->source, s->surface, NULL, serial);
    fprintf(stderr, "wayland_drag_source: drag started\n");
}
static void pointer_axis(void* data, struct wl_pointer* p, uint32_t time, uint32_t axis,
                         wl_fixed_t value) {
    (void)data, (void)p, (void)time, (void)axis, (void)value;
}
static void pointer_frame(void* data, struct wl_pointer* p) { (void)data, (void)p; }
static void pointer_axis_source(void* data, struct wl_pointer* p, uint32_t source) {
    (void)data, (void)p, (void)source;
}
static void pointer_axis_stop(void* data, struct wl_pointer* p, uint32_t time, uint32_t axis) {
    (void)data, (void)p, (void)time, (void)axis;
}
static void pointer_axis_discrete(void* data, struct wl_pointer* p, uint32_t axis,
                                  int32_t discrete) {
    (void)data, (void)p, (void)axis, (void)discrete;
}

/* Covers the pointer events up to version 5. The seat is bound at 5 at the most and the pointer
   inherits that version, so later events are not sent. */
static const struct wl_pointer_listener pointer_listener = {
    .enter = pointer_enter,
    .leave = pointer_leave,
    .motion = pointer_motion,
    .button = pointer_button,
    .axis = pointer_axis,
    .frame = pointer_frame,
    .axis_source = pointer_axis_source,
    .axis_stop = pointer_axis_stop,
    .axis_discrete = pointer_axis_discrete,
};

static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
    struct state* s = data;
    fprintf(stderr, "wayland_drag_source: seat capabilities %u\n", capabilities);
    /* Capabilities can be announced more than once; the second test keeps a repeat from making
       another pointer. */
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !s->pointer) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &pointer_listener, s);
    }
}
static void seat_name(void* data, struct wl_seat* seat, const char* name) {
    (void)data, (void)seat, (void)name;
}
static const struct wl_seat_listener seat_listener = {seat_capabilities, seat_name};

static void wm_base_ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    /* A compositor may treat a client that leaves pings unanswered as hung. */
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {wm_base_ping};

/* Called once for each global during main's first roundtrip. Whatever is not bound stays null,
   which main checks afterwards. */
static void registry_global(void* data, struct wl_registry* registry, uint32_t name,
                            const char* interface, uint32_t version) {
    struct state* s = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        s->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        s->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
        s->seat = wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5);
    else if (strcmp(interface, wl_data_device_manager_interface.name) == 0 && version >= 3)
        s->manager = wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        s->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
}
static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {registry_global,
                                                              registry_global_remove};

static void surface_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
    struct state* s = data;
    /* The configure must be acknowledged before a buffer is committed; main draws only once
       configured is set. */
    xdg_surface_ack_configure(surface, serial);
    s->configured = 1;
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

/* The suggested size is ignored; the window keeps its fixed 120 by 120. */
static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width,
                               int32_t height, struct wl_array* states) {
    (void)data, (void)toplevel, (void)width, (void)height, (void)states;
}
/* A request to close is ignored too; the program runs on until the drag has an outcome. */
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)data, (void)toplevel;
}
static const struct xdg_toplevel_listener toplevel_listener = {
    .configure = toplevel_configure,
    .close = toplevel_close,
};

/* Makes the window's picture in shared memory. The caller owns the buffer and destroys it. */
static struct wl_buffer* solid_buffer(struct wl_shm* shm) {
    /* Four bytes a pixel: a stride of 480 and a size of 57600 bytes. */
    const int stride = kWidth * 4, size = stride * kHeight;
    int fd = memfd_create("wayland_drag_source", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) < 0) fail("no shared memory");
    uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) fail("no shared memory");
    for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = kColour;
    /* Only this process's view goes away; the compositor reads the pixels through its own mapping
       of the fd. */
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive, and libwayland sent a duplicate of the fd, so both
       can be let go here. */
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

int main(int argc, char** argv) {
    struct state s = {0};
    s.mime = "text/uri-list";
    s.result = -1;
    int first = 1;
    /* With a type but no URI, first becomes 3 and equals argc, so the usage check below catches
       it. */
    if (argc > 2 && strcmp(argv[1], "--mime") == 0) {
        s.mime = argv[2];
        first = 3;
    }
    if (first >= argc) fail("usage: wayland_drag_source [--mime TYPE] URI...");
    /* A text/uri-list: one URI a line, each line ended by CR LF. */
    size_t length = 1;
    for (int i = first; i < argc; ++i) length += strlen(argv[i]) + 2;
    s.payload = calloc(length, 1);
    if (!s.payload) fail("out of memory");
    for (int i = first; i < argc; ++i) {
        strcat(s.payload, argv[i]);
        strcat(s.payload, "\r\n");
    }

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) fail("cannot connect to the Wayland display");
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &s);
    /* Returns once the globals present at the start have been announced, so a pointer still null
       below means the global is missing. */
    wl_display_roundtrip(display);
    if (!s.compositor || !s.shm || !s.seat || !s.manager || !s.wm_base)
        fail("the compositor lacks a global this client needs");
    /* These listeners come in time: the bind requests went out after the roundtrip's sync, so
       replies to them wait for a later dispatch. */
    xdg_wm_base_add_listener(s.wm_base, &wm_base_listener, &s);
    wl_seat_add_listener(s.seat, &seat_listener, &s);
    s.device = wl_data_device_manager_get_data_device(s.manager, s.seat);

    s.surface = wl_compositor_create_surface(s.compositor);
    struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(s.wm_base, s.surface);
    xdg_surface_add_listener(xdg, &surface_listener, &s);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &s);
    xdg_toplevel_set_title(toplevel, "drag source");
    /* A commit with no buffer asks for the first configure. Attaching a buffer before that
       configure is acknowledged would be a protocol error. */
    wl_surface_commit(s.surface);
    while (!s.configured)
        if (wl_display_dispatch(display) < 0) fail("the connection broke");
    struct wl_buffer* buffer = solid_buffer(s.shm);
    wl_surface_attach(s.surface, buffer, 0, 0);
    wl_surface_damage(s.surface, 0, 0, kWidth, kHeight);
    wl_surface_commit(s.surface);
    fprintf(stderr, "wayland_drag_source: shown\n");

    /* The handlers run inside this dispatch. Only the data source's handlers set result, so
       s.source is not null once the loop ends. */
    while (s.result < 0)
        if (wl_display_dispatch(display) < 0) fail("the connection broke");
    wl_display_roundtrip(display);

    /* Every object let go before the connection, as a leak checker wants it. */
    wl_data_source_destroy(s.source);
    wl_data_device_release(s.device);
    if (s.pointer) wl_pointer_release(s.pointer);
    /* The order matters: the toplevel goes before its xdg_surface, that before the wl_surface, and
       xdg_wm_base only after the surfaces made from it. */
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(xdg);
    wl_surface_destroy(s.surface);
    wl_buffer_destroy(buffer);
    xdg_wm_base_destroy(s.wm_base);
    wl_data_device_manager_destroy(s.manager);
    wl_seat_release(s.seat);
    wl_shm_destroy(s.shm);
    wl_compositor_destroy(s.compositor);
    wl_registry_destroy(registry);
    /* Lets the compositor work through the destroy requests before the connection closes. */
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    free(s.payload);
    return s.result;
}
