#!/usr/bin/python3
"""Prints what a Windows executable is made of: machine, subsystem, the DLLs and
functions it imports, its resources, and its "DLG1" dialog template field by
field.  Usage: read_exe.py FILE.exe"""

import sys

import dialog_template
import pe_image

MACHINES = {pe_image.MACHINE_I386: "i386", 0x8664: "x86-64"}
SUBSYSTEMS = {pe_image.SUBSYSTEM_WINDOWS_GUI: "Windows GUI",
              pe_image.SUBSYSTEM_WINDOWS_CUI: "Windows console"}


def main(path):
    image = pe_image.PeImage.from_file(path)
    print("machine   %#06x %s" % (image.machine, MACHINES.get(image.machine, "?")))
    print("subsystem %d %s" % (image.subsystem, SUBSYSTEMS.get(image.subsystem, "?")))
    for dll, names in image.imports().items():
        print("import    %s: %s" % (dll, " ".join(sorted(names))))
    for rtype, name, lang, data in image.resources():
        print("resource  type %r name %r language %d, %d bytes" % (rtype, name, lang, len(data)))
    template = image.resource(pe_image.RT_DIALOG, "DLG1", 1033)
    if template is not None:
        d = dialog_template.parse(template)
        print("DLG1      style %#010x ex %#x at %d,%d size %dx%d menu %r class %r"
              % (d.style, d.ex_style, d.x, d.y, d.cx, d.cy, d.menu, d.window_class))
        print("          caption %r font %r %s pt" % (d.caption, d.typeface, d.point_size))
        for c in d.controls:
            print("  control %-8s id %5d at %d,%d size %dx%d style %#010x ex %#x text %r"
                  % (c.window_class, c.id, c.x, c.y, c.cx, c.cy, c.style, c.ex_style, c.text))
    manifest = image.resource(pe_image.RT_MANIFEST, 1, 1033)
    if manifest is not None:
        print(manifest.decode("utf-8"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
