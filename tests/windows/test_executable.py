"""The built Windows executables: machine, subsystem, imports, the dialog
template and manifest that the resource script puts into tarnwick.exe, and the
icon and version information of both.

TARNWICK_EXE names tarnwick.exe; TARNWICK_FOLD_EXE, if set, tarnwick-fold.exe;
TARNWICK_ZIP, if set, the zip for users and TARNWICK_README the user's
read-me in it; TARNWICK_ICO the icon that the build rendered,
TARNWICK_VERSION the project's version, TARNWICK_RELEASE_DATE its day;
TARNWICK_LINUX_FOLD the Linux tarnwick-fold, whose --help the read-me's
options are checked against."""

import os
import re
import subprocess
import unittest
import zipfile
import xml.etree.ElementTree as ET

import dialog_template
import icons
import pe_image
import version_info

# DLLs that every Windows has. Anything else (libgcc_s_dw2-1.dll,
# libstdc++-6.dll, libwinpthread-1.dll, ...) would have to ship with the program.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "shell32.dll", "msvcrt.dll"}

WS_POPUP, WS_CAPTION, WS_SYSMENU = 0x80000000, 0x00C00000, 0x00080000
DS_MODALFRAME, DS_SETFONT, DS_CENTER = 0x80, 0x40, 0x800

# The dialog's controls in template order:
# class, id, x, y, cx, cy, style, text.
CONTROLS = [
    ("ListBox", 2001, 7, 26, 160, 128, 0x50201000, "ListBox"),
    ("Static", -1, 7, 7, 168, 10, 0x50020000, "ここへファイルをドラッグドロップしてください"),
    ("Button", 1, 62, 168, 50, 14, 0x50010001, "OK"),
]


def executables():
    found = [os.environ["TARNWICK_EXE"]]
    if os.environ.get("TARNWICK_FOLD_EXE"):
        found.append(os.environ["TARNWICK_FOLD_EXE"])
    return found


class ProgramImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.image = pe_image.PeImage.from_file(os.environ["TARNWICK_EXE"])
        cls.imports = {dll.lower(): set(names) for dll, names in cls.image.imports().items()}

    def test_32_bit_gui_program(self):
        self.assertEqual(self.image.machine, pe_image.MACHINE_I386)
        self.assertEqual(self.image.magic, 0x10B)  # PE32
        self.assertEqual(self.image.subsystem, pe_image.SUBSYSTEM_WINDOWS_GUI)

    def test_wide_character_interfaces(self):
        wanted = {
            "user32.dll": {"DialogBoxParamW", "EndDialog", "GetDlgItem", "SendMessageW"},
            "shell32.dll": {"DragAcceptFiles", "DragQueryFileW", "DragFinish"},
        }
        for dll, names in wanted.items():
            with self.subTest(dll=dll):
                self.assertLessEqual(names, self.imports.get(dll, set()))
        every = set().union(*self.imports.values())
        self.assertFalse({"DialogBoxParamA", "SendMessageA", "DragQueryFileA"} & every)
        # The Unicode start-up (-municode) takes its arguments in UTF-16.
        self.assertIn("__wgetmainargs", self.imports["msvcrt.dll"])
        self.assertNotIn("__getmainargs", self.imports["msvcrt.dll"])

    def test_one_dialog_and_one_manifest(self):
        kinds = sorted((t, n, lang) for t, n, lang, _ in self.image.resources()
                       if t in (pe_image.RT_DIALOG, pe_image.RT_MANIFEST))
        self.assertEqual(kinds, [(pe_image.RT_DIALOG, "DLG1", 1033),
                                 (pe_image.RT_MANIFEST, 1, 1033)])

    def test_dialog_template(self):
        d = dialog_template.parse(self.image.resource(pe_image.RT_DIALOG, "DLG1", 1033))
        self.assertEqual(d.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT)
        self.assertEqual(d.style, 0x80C000C0)
        self.assertFalse(d.style & (WS_SYSMENU | DS_CENTER))
        self.assertEqual((d.ex_style, d.x, d.y, d.cx, d.cy), (0, 0, 0, 174, 185))
        self.assertEqual((d.menu, d.window_class), (None, None))
        self.assertEqual(d.caption, "Tarnwick")
        self.assertEqual((d.point_size, d.typeface), (9, "ＭＳ Ｐゴシック"))
        self.assertEqual(len(d.controls), len(CONTROLS))
        for control, want in zip(d.controls, CONTROLS):
            with self.subTest(control=want[1]):
                got = (control.window_class, control.id, control.x, control.y,
                       control.cx, control.cy, control.style, control.text)
                self.assertEqual(got, want)
                self.assertEqual(control.ex_style, 0)
                self.assertEqual(control.creation_data, b"")

    def test_manifest(self):
        text = self.image.resource(pe_image.RT_MANIFEST, 1, 1033)
        root = ET.fromstring(text)
        tags = [element.tag.split("}")[-1] for element in root.iter()]
        levels = [e for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
        self.assertEqual(len(levels), 1)
        self.assertEqual(levels[0].attrib, {"level": "asInvoker", "uiAccess": "false"})
        # Nothing else is declared: no common-controls dependency, no other section.
        self.assertEqual(tags, ["assembly", "trustInfo", "security",
                                "requestedPrivileges", "requestedExecutionLevel"])
        self.assertNotIn(b"Common-Controls", text)


class EveryExecutable(unittest.TestCase):
    def test_imports_only_system_dlls(self):
        for path in executables():
            with self.subTest(exe=os.path.basename(path)):
                image = pe_image.PeImage.from_file(path)
                self.assertEqual(image.machine, pe_image.MACHINE_I386)
                dlls = {dll.lower() for dll in image.imports()}
                self.assertLessEqual(dlls, SYSTEM_DLLS)
                self.assertIn("kernel32.dll", dlls)

    def test_our_icon_is_the_first_icon_group(self):
        with open(os.environ["TARNWICK_ICO"], "rb") as f:
            rendered = icons.ico_images(f.read())
        self.assertEqual([(w, h) for w, h, _, _ in rendered],
                         [(s, s) for s in (16, 24, 32, 48, 64, 256)])
        self.assertTrue(rendered[-1][3].startswith(b"\x89PNG\r\n\x1a\n"))
        for path in executables():
            with self.subTest(exe=os.path.basename(path)):
                image = pe_image.PeImage.from_file(path)
                groups = [(n, lang) for t, n, lang, _ in image.resources()
                          if t == pe_image.RT_GROUP_ICON]
                # Explorer shows the first group of the resource directory.
                self.assertEqual(groups, [(1, 1033)])
                self.assertEqual(icons.group_images(image, 1), rendered)

    def test_version_information(self):
        version = os.environ["TARNWICK_VERSION"]
        numbers = tuple(int(n) for n in version.split(".")) + (0,)
        for path in executables():
            name = os.path.basename(path)
            with self.subTest(exe=name):
                image = pe_image.PeImage.from_file(path)
                kinds = [(n, lang) for t, n, lang, _ in image.resources()
                         if t == pe_image.RT_VERSION]
                self.assertEqual(kinds, [(1, 1033)])
                info = version_info.VersionInfo(image.resource(pe_image.RT_VERSION, 1, 1033))
                self.assertEqual((info.file_version, info.product_version), (numbers, numbers))
                self.assertEqual(info.file_type, 1)  # VFT_APP
                self.assertEqual(info.translations, [(1033, 1200)])
                strings = info.strings["040904B0"]
                # What Explorer's Properties show under Details.
                year = os.environ["TARNWICK_RELEASE_DATE"][:4]
                self.assertEqual((strings["ProductName"], strings["CompanyName"],
                                  strings["LegalCopyright"]),
                                 ("Tarnwick", "The Tarnwick developers",
                                  "Copyright (C) %s The Tarnwick developers" % year))
                self.assertEqual((strings["FileVersion"], strings["ProductVersion"]),
                                 (version, version))
                self.assertEqual(strings["OriginalFilename"], name)
                self.assertIn("Windows Media tags", strings["FileDescription"])


@unittest.skipUnless(os.environ.get("TARNWICK_ZIP"), "no zip built")
class UserZip(unittest.TestCase):
    def test_programs_and_readme(self):
        wanted = {"tarnwick/README.txt": os.environ["TARNWICK_README"]}
        for path in executables():
            wanted["tarnwick/" + os.path.basename(path)] = path
        with zipfile.ZipFile(os.environ["TARNWICK_ZIP"]) as z:
            files = {i.filename for i in z.infolist() if not i.is_dir()}
            self.assertEqual(files, set(wanted))
            for name, path in wanted.items():
                with self.subTest(name), open(path, "rb") as f:
                    self.assertEqual(z.read(name), f.read())

    def test_readme_is_for_a_windows_user(self):
        with zipfile.ZipFile(os.environ["TARNWICK_ZIP"]) as z:
            data = z.read("tarnwick/README.txt")
        # Plain ASCII with Windows line ends, for any Notepad.
        self.assertTrue(data.isascii())
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
        text = data.decode("ascii").replace("\r\n", "\n")
        self.assertTrue(text.startswith("Tarnwick %s for Windows\n" % os.environ["TARNWICK_VERSION"]))
        for said in ("tarnwick.exe", "tarnwick-fold.exe", "Escape", "Windows Vista",
                     "tarnwick-fold.exe --undo"):
            self.assertIn(said, text)
        # Every option it names is one that tarnwick-fold has.
        shown = subprocess.run([os.environ["TARNWICK_LINUX_FOLD"], "--help"], capture_output=True,
                               text=True, timeout=60)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        named = set(re.findall(r"(?<![\w-])--[a-z][\w-]*", text))
        self.assertLessEqual({"--undo", "--runs"}, named)
        self.assertEqual(named - set(re.findall(r"--[a-z][\w-]*", shown.stdout)), set())


if __name__ == "__main__":
    unittest.main()
