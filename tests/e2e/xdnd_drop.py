#!/usr/bin/python3
"""Drops files onto an X11 window by XDND, as a file manager would.

    xdnd_drop.py --window WID [--x X --y Y] [--timeout S] [--uris] FILE...

A separate X client: it owns XdndSelection, sends XdndEnter, XdndPosition and
(once the target accepts) XdndDrop, answers the target's selection request
with text/uri-list (file URIs, percent-encoded UTF-8, lines ending CRLF), and
waits for XdndFinished; a refused drag ends with XdndLeave. It exits only once
the server has carried out its last request. The drop point defaults to the middle of the window
(root coordinates otherwise). With --uris the arguments are sent as they are,
as URIs (to offer what is not a local file). Exit status: 0 if the target accepted the drop,
1 if it refused it, 2 on a protocol failure or time-out.
"""

import argparse
import os
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display as xdisplay, protocol

XDND_VERSION = 5


def file_uri(path):
    """file:///... with every byte of the path percent-encoded but / and the
    unreserved characters, so a literal "%41" in a name travels as "%2541"."""
    return "file://" + urllib.parse.quote(os.fsencode(os.path.abspath(path)), safe="/")


def uri_list(uris):
    return "".join(u + "\r\n" for u in uris).encode("ascii")


class Source:
    def __init__(self, dpy, target, uris, timeout):
        self.dpy = dpy
        self.payload = uri_list(uris)
        self.deadline = time.monotonic() + timeout
        self.atoms = {name: dpy.intern_atom(name) for name in (
            "XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus",
            "XdndDrop", "XdndFinished", "XdndLeave", "XdndActionCopy", "XdndTypeList",
            "text/uri-list", "TARGETS")}
        screen = dpy.screen()
        self.window = screen.root.create_window(
            -10, -10, 1, 1, 0, screen.root_depth,
            event_mask=X.PropertyChangeMask, override_redirect=True)
        self.target = self.find_aware(target)
        self.accepted = None
        self.finished = False

    def atom(self, name):
        return self.atoms[name]

    def find_aware(self, window):
        """The window itself or the first descendant that takes XDND."""
        queue = [window]
        while queue:
            w = queue.pop(0)
            if w.get_full_property(self.atom("XdndAware"), X.AnyPropertyType):
                return w
            queue.extend(w.query_tree().children)
        raise SystemExit("xdnd_drop: no XdndAware window at or below 0x%x" % window.id)

    def server_time(self):
        """A timestamp from the server: the time of a property change."""
        self.window.change_property(self.atom("XdndTypeList"), Xatom.ATOM, 32,
                                    [self.atom("text/uri-list")])
        self.dpy.flush()
        while True:
            event = self.next_event()
            if event.type == X.PropertyNotify and event.window == self.window:
                return event.time

    def next_event(self):
        while not self.dpy.pending_events():
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer from the drop target")
            select.select([self.dpy.fileno()], [], [], left)
        return self.dpy.next_event()

    def send(self, name, data):
        event = protocol.event.ClientMessage(
            window=self.target, client_type=self.atom(name),
            data=(32, (data + [0, 0, 0, 0, 0])[:5]))
        self.target.send_event(event, event_mask=0, propagate=False)
        self.dpy.flush()

    def answer(self, request):
        prop = request.property or request.target
        if request.target == self.atom("text/uri-list"):
            request.requestor.change_property(prop, request.target, 8, self.payload)
        elif request.target == self.atom("TARGETS"):
            request.requestor.change_property(prop, Xatom.ATOM, 32,
                                              [self.atom("text/uri-list")])
        else:
            prop = X.NONE
        reply = protocol.event.SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=prop)
        request.requestor.send_event(reply, event_mask=0, propagate=False)
        self.dpy.flush()

    def handle(self, event):
        if event.type == X.SelectionRequest:
            self.answer(event)
        elif event.type == X.ClientMessage:
            kind = event.client_type
            values = event.data[1]
            if kind == self.atom("XdndStatus"):
                self.accepted = bool(values[1] & 1)
            elif kind == self.atom("XdndFinished"):
                self.finished = True
                self.accepted = bool(values[1] & 1)

    def drop(self, x, y):
        stamp = self.server_time()
        self.window.set_selection_owner(self.atom("XdndSelection"), stamp)
        source = self.window.id
        self.send("XdndEnter", [source, XDND_VERSION << 24, self.atom("text/uri-list")])
        self.send("XdndPosition", [source, 0, (x << 16) | y, stamp, self.atom("XdndActionCopy")])
        while self.accepted is None:
            self.handle(self.next_event())
        if not self.accepted:
            self.send("XdndLeave", [source])
            return False
        self.send("XdndDrop", [source, 0, stamp])
        while not self.finished:
            self.handle(self.next_event())
        return self.accepted


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--window", required=True, help="the target window id (decimal or 0x hex)")
    parser.add_argument("--x", type=int, help="drop point, root coordinates")
    parser.add_argument("--y", type=int)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--uris", action="store_true", help="the arguments are URIs, not files")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    dpy = xdisplay.Display()
    target = dpy.create_resource_object("window", int(args.window, 0))
    x, y = args.x, args.y
    if x is None or y is None:
        geometry = target.get_geometry()
        origin = target.translate_coords(dpy.screen().root, 0, 0)
        x, y = -origin.x + geometry.width // 2, -origin.y + geometry.height // 2
    try:
        uris = args.files if args.uris else [file_uri(f) for f in args.files]
        accepted = Source(dpy, target, uris, args.timeout).drop(x, y)
    except TimeoutError as error:
        print("xdnd_drop: %s" % error, file=sys.stderr)
        return 2
    finally:
        # The X server drops what it has not yet read from a client whose
        # connection has closed, and a flush only hands the requests to the
        # socket. Without this round trip the XdndLeave of a refused drag,
        # written just before exit, is often lost on a busy machine: the target
        # then still sees this drag when the next one enters, and Qt refuses
        # that one without even asking for its data.
        dpy.sync()
        dpy.close()
    return 0 if accepted else 1


if __name__ == "__main__":
    sys.exit(main())
