"""Reads what the Windows tests check in a PE executable: the machine, the
subsystem, the import table and the resource directory. Read-only, standard
library only (the layouts are those of the published PE/COFF format)."""

import struct

MACHINE_I386 = 0x014C
SUBSYSTEM_WINDOWS_GUI = 2
SUBSYSTEM_WINDOWS_CUI = 3
RT_ICON = 3
RT_DIALOG = 5
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

_DIR_IMPORT = 1
_DIR_RESOURCE = 2


class PeError(ValueError):
    pass


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self._u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = self._u16(opt)
        if self.magic == 0x10B:        # PE32
            self.subsystem = self._u16(opt + 68)
            dirs = opt + 96
        elif self.magic == 0x20B:      # PE32+
            self.subsystem = self._u16(opt + 68)
            dirs = opt + 112
        else:
            raise PeError("unknown optional header magic %#x" % self.magic)
        count = self._u32(dirs - 4)
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i)
                            for i in range(count)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, va, raw_size, raw_ptr = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"),
                                  va, max(vsize, raw_size), raw_ptr, raw_size))

    @classmethod
    def from_file(cls, path):
        with open(path, "rb") as f:
            return cls(f.read())

    # --- addresses -------------------------------------------------------

    def _u16(self, off):
        return struct.unpack_from("<H", self.data, off)[0]

    def _u32(self, off):
        return struct.unpack_from("<I", self.data, off)[0]

    def offset_of(self, rva):
        for _, va, size, raw_ptr, raw_size in self.sections:
            if va <= rva < va + size:
                if rva - va >= raw_size:
                    raise PeError("RVA %#x lies in uninitialised data" % rva)
                return raw_ptr + rva - va
        raise PeError("RVA %#x is in no section" % rva)

    def _cstring(self, rva):
        off = self.offset_of(rva)
        end = self.data.index(b"\0", off)
        return self.data[off:end].decode("ascii")

    # --- imports ---------------------------------------------------------

    def imports(self):
        """{dll name: [function names or '#ordinal']} from the import table."""
        rva, size = self.directories[_DIR_IMPORT]
        result = {}
        if not rva:
            return result
        off = self.offset_of(rva)
        while True:
            lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", self.data, off)
            if not (lookup or name_rva or thunks):
                break
            names = []
            entry = self.offset_of(lookup or thunks)
            wide = self.magic == 0x20B
            while True:
                value = struct.unpack_from("<Q" if wide else "<I", self.data, entry)[0]
                if not value:
                    break
                if value >> (63 if wide else 31):
                    names.append("#%d" % (value & 0xFFFF))
                else:
                    names.append(self._cstring((value & 0x7FFFFFFF) + 2))
                entry += 8 if wide else 4
            result[self._cstring(name_rva)] = names
            off += 20
        return result

    # --- resources -------------------------------------------------------

    def resources(self):
        """[(type, name, language, bytes)]; a type or name is an int id or a str."""
        rva, _ = self.directories[_DIR_RESOURCE]
        if not rva:
            return []
        base = self.offset_of(rva)
        found = []
        for rtype, type_dir in self._resource_entries(base, 0):
            for name, name_dir in self._resource_entries(base, type_dir):
                for lang, leaf in self._resource_entries(base, name_dir):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset_of(data_rva)
                    found.append((rtype, name, lang, self.data[start:start + data_size]))
        return found

    def resource(self, rtype, name, language):
        for t, n, lang, data in self.resources():
            if (t, n, lang) == (rtype, name, language):
                return data
        return None

    def _resource_entries(self, base, directory):
        named, ids = struct.unpack_from("<HH", self.data, base + directory + 12)
        entries = []
        for i in range(named + ids):
            ident, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
            if ident & 0x80000000:
                at = base + (ident & 0x7FFFFFFF)
                length = self._u16(at)
                ident = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            entries.append((ident, target & 0x7FFFFFFF))
        return entries
