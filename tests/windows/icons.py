"""Reads icons as the Windows tests check them: the images of a .ico file, and
the icon groups (RT_GROUP_ICON) of an executable with the images (RT_ICON)
they name. Standard library only (the layouts are the published ICONDIR and
GRPICONDIR)."""

import struct

import pe_image

_ICONDIR = "<HHH"
_ENTRY = "<BBBBHHI"  # width, height, colours, reserved, planes, bit count, size


class IconError(ValueError):
    pass


def _header(data, what):
    reserved, kind, count = struct.unpack_from(_ICONDIR, data, 0)
    if (reserved, kind) != (0, 1):
        raise IconError("%s: not an icon directory" % what)
    return count


def _size(byte):
    return byte or 256  # 0 stands for 256 pixels


def ico_images(data):
    """[(width, height, bit count, image bytes)] of a .ico file, in file order."""
    images = []
    for i in range(_header(data, ".ico")):
        w, h, _, _, _, bits, size = struct.unpack_from(_ENTRY, data, 6 + 16 * i)
        offset = struct.unpack_from("<I", data, 6 + 16 * i + 12)[0]
        images.append((_size(w), _size(h), bits, data[offset:offset + size]))
    return images


def group_images(image, group):
    """[(width, height, bit count, image bytes)] of the icon group `group` of a
    PeImage, its RT_ICON data looked up by the ids the group names."""
    found = {}
    for rtype, name, lang, data in image.resources():
        if rtype == pe_image.RT_GROUP_ICON and name == group:
            found["group"] = data
        elif rtype == pe_image.RT_ICON:
            found[name] = data
    data = found.get("group")
    if data is None:
        raise IconError("no icon group %r" % (group,))
    images = []
    for i in range(_header(data, "icon group")):
        w, h, _, _, _, bits, size = struct.unpack_from(_ENTRY, data, 6 + 14 * i)
        ident = struct.unpack_from("<H", data, 6 + 14 * i + 12)[0]
        if ident not in found or len(found[ident]) != size:
            raise IconError("icon group %r names icon %d of %d bytes, which is not there"
                            % (group, ident, size))
        images.append((_size(w), _size(h), bits, found[ident]))
    return images
