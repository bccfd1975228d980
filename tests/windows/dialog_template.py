"""Parses a classic (non-extended) dialog template, DLGTEMPLATE followed by its
DLGITEMTEMPLATE entries, as the Windows dialog manager reads it."""

import struct
from dataclasses import dataclass, field

DS_SETFONT = 0x40
# Predefined control classes, by their atom.
CLASS_ATOMS = {0x80: "Button", 0x81: "Edit", 0x82: "Static",
               0x83: "ListBox", 0x84: "ScrollBar", 0x85: "ComboBox"}


class TemplateError(ValueError):
    pass


@dataclass
class Control:
    style: int
    ex_style: int
    x: int
    y: int
    cx: int
    cy: int
    id: int                # signed: -1 is the static text's "no identifier"
    window_class: object   # a name, or an atom's class name
    text: object           # text, or an ordinal (int)
    creation_data: bytes


@dataclass
class DialogTemplate:
    style: int
    ex_style: int
    x: int
    y: int
    cx: int
    cy: int
    menu: object
    window_class: object
    caption: str
    point_size: int = None
    typeface: str = None
    controls: list = field(default_factory=list)


class _Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise TemplateError("template ends inside a field at %d" % self.at)
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values if len(values) > 1 else values[0]

    def string(self):
        start = self.at
        while self.take("<H") != 0:
            pass
        return self.data[start:self.at - 2].decode("utf-16-le")

    def string_or_ordinal(self):
        first = struct.unpack_from("<H", self.data, self.at)[0]
        if first == 0x0000:
            self.at += 2
            return None
        if first == 0xFFFF:
            self.at += 2
            return self.take("<H")
        return self.string()

    def align(self, n):
        self.at = (self.at + n - 1) // n * n


def parse(data):
    r = _Reader(data)
    if data[:4] == b"\x01\x00\xff\xff":
        raise TemplateError("an extended template (DLGTEMPLATEEX)")
    style, ex_style, count, x, y, cx, cy = r.take("<IIHhhhh")
    dialog = DialogTemplate(style, ex_style, x, y, cx, cy,
                            menu=r.string_or_ordinal(),
                            window_class=r.string_or_ordinal(),
                            caption=r.string())
    if style & DS_SETFONT:
        dialog.point_size = r.take("<H")
        dialog.typeface = r.string()
    for _ in range(count):
        r.align(4)
        c_style, c_ex, c_x, c_y, c_cx, c_cy, c_id = r.take("<IIhhhhh")
        window_class = r.string_or_ordinal()
        if isinstance(window_class, int):
            window_class = CLASS_ATOMS.get(window_class, window_class)
        text = r.string_or_ordinal()
        extra = r.take("<H")
        creation = data[r.at:r.at + extra]
        r.at += extra
        dialog.controls.append(Control(c_style, c_ex, c_x, c_y, c_cx, c_cy,
                                       c_id, window_class, text, creation))
    return dialog
