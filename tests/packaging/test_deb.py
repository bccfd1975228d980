"""The Debian package that tools/package-linux.sh makes: lintian finds no
error or warning; extracted with `dpkg-deb -x` into a temporary root it holds
exactly the files it should, each valid by its own checker (appstreamcli,
desktop-file-validate, man, bash's compgen through bash-completion); and the
extracted programs run: tarnwick-fold on a fixture, and the dialog on Xvfb with
a file, then Enter. Also README's install command, on the same Release build.

TARNWICK_RELEASE_BUILD names the script's build tree, with the package in
package/; TARNWICK_VERSION is the project's version."""

import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from mutagen.asf import ASF

import asf_fixtures as fx
import fold_entry
import wine_env

RELEASE_BUILD = os.environ["TARNWICK_RELEASE_BUILD"]
DEB, = glob.glob(os.path.join(RELEASE_BUILD, "package", "tarnwick_*.deb"))
VERSION = os.environ["TARNWICK_VERSION"]
REAL_FILES = os.environ["TARNWICK_REAL_FILES"]
APP_ID = "org.tarnwick.tarnwick"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

FILES = {
    "usr/bin/tarnwick",
    "usr/bin/tarnwick-fold",
    "usr/share/applications/tarnwick.desktop",
    "usr/share/applications/tarnwick.fold.desktop",
    "usr/libexec/tarnwick/fold-and-wait",
    "usr/share/icons/hicolor/scalable/apps/tarnwick.svg",
    "usr/share/man/man1/tarnwick.1.gz",
    "usr/share/man/man1/tarnwick-fold.1.gz",
    "usr/share/bash-completion/completions/tarnwick-fold",
    "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "usr/share/doc/tarnwick/copyright",
    "usr/share/doc/tarnwick/changelog.gz",
} | {"usr/share/icons/hicolor/%dx%d/apps/tarnwick.png" % (s, s) for s in ICON_SIZES}
PROGRAMS = ("usr/bin/tarnwick", "usr/bin/tarnwick-fold")
SCRIPTS = ("usr/libexec/tarnwick/fold-and-wait",)


def run(*args, **kwargs):
    kwargs.setdefault("timeout", 120)
    return subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          **kwargs)


def section_names(path):
    """The ELF section names of a binary, as readelf lists them."""
    listed = run("readelf", "--wide", "--section-headers", path).stdout
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", listed, re.M))


def long_options(help_text):
    """The long options of a --help text's option lines ("  -n, --dry-run ...")."""
    return re.findall(r"^\s+(?:-\w, )?(--[\w-]+)", help_text, re.M)


class Extracted(unittest.TestCase):
    """The package extracted into a temporary root, once for all the tests."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tarnwick-deb-")
        cls.root = os.path.join(cls.tmp, "root")
        done = run("dpkg-deb", "-x", DEB, cls.root)
        if done.returncode:
            raise AssertionError(done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def fold_help(self):
        done = run(self.path("usr/bin/tarnwick-fold"), "--help")
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout


class Package(Extracted):
    def test_lintian_finds_no_error_or_warning(self):
        done = run("lintian", "--fail-on", "error,warning", DEB, timeout=300)
        problems = [l for l in done.stdout.splitlines() if l[:2] in ("E:", "W:")]
        self.assertEqual(problems, [])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_control_fields(self):
        fields = {}
        for name in ("Package", "Version", "Architecture", "Depends", "Section"):
            fields[name] = run("dpkg-deb", "--field", DEB, name).stdout.strip()
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]),
                         ("tarnwick", VERSION, arch))
        depends = {d.split()[0] for d in fields["Depends"].split(", ")}
        # From dpkg-shlibdeps, and Qt's platform plug-ins that it cannot see.
        self.assertLessEqual({"libc6", "libstdc++6", "libqt6core6", "libqt6widgets6",
                              "qt6-qpa-plugins"}, depends)
        # Each window-system platform the program starts Qt on comes with it:
        # the package that holds Qt's plug-in for it is a dependency.
        plugins = run("qtpaths6", "--query", "QT_INSTALL_PLUGINS").stdout.strip()
        for platform, plugin in (("xcb", "libqxcb.so"), ("wayland", "libqwayland-generic.so")):
            with self.subTest(platform):
                owner = run("dpkg", "-S", os.path.join(plugins, "platforms", plugin))
                self.assertEqual(owner.returncode, 0, owner.stderr)
                self.assertIn(owner.stdout.split(":")[0], depends)

    def test_exactly_the_files_with_their_modes(self):
        found = {}
        for folder, _, names in os.walk(self.root):
            for name in names:
                path = os.path.join(folder, name)
                found[os.path.relpath(path, self.root)] = os.lstat(path).st_mode & 0o7777
        self.assertEqual(set(found), FILES)
        for relative, mode in found.items():
            with self.subTest(relative):
                self.assertEqual(mode, 0o755 if relative in PROGRAMS + SCRIPTS else 0o644)

    def test_binaries_are_stripped(self):
        for relative in PROGRAMS:
            with self.subTest(relative):
                sections = section_names(self.path(relative))
                self.assertIn(".text", sections)
                self.assertFalse({s for s in sections
                                  if s == ".symtab" or s.startswith(".debug")})


class Files(Extracted):
    def test_metainfo_validates(self):
        metainfo = self.path("usr/share/metainfo/%s.metainfo.xml" % APP_ID)
        done = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"(?m)^[EWIP]: ")
        root = ET.parse(metainfo).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual([r.get("version") for r in root.iter("release")], [VERSION])
        launchable = root.findtext("launchable")
        self.assertTrue(os.path.isfile(self.path("usr/share/applications/" + launchable)))
        for binary in root.iter("binary"):
            self.assertTrue(os.path.isfile(self.path("usr/bin/" + binary.text)), binary.text)

    def test_desktop_entry_validates_and_names_the_icon(self):
        for name in ("tarnwick.desktop", "tarnwick.fold.desktop"):
            with self.subTest(name):
                entry = self.path("usr/share/applications/" + name)
                done = run("desktop-file-validate", entry)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
                with open(entry, encoding="utf-8") as f:
                    self.assertIn("\nIcon=tarnwick\n", f.read())

    def test_icon_sizes(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = self.path("usr/share/icons/hicolor/%dx%d/apps/tarnwick.png" % (size, size))
                with open(png, "rb") as f:
                    head = f.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", head[16:24]), (size, size))
        svg = ET.parse(self.path("usr/share/icons/hicolor/scalable/apps/tarnwick.svg"))
        self.assertEqual(svg.getroot().tag, "{http://www.w3.org/2000/svg}svg")

    def render_man(self, name):
        page = self.path("usr/share/man/man1/%s.1.gz" % name)
        done = run("man", "--warnings", "-E", "UTF-8", "-l", page,
                   env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING=""))
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        return done.stdout

    def test_man_pages_render(self):
        for name in ("tarnwick", "tarnwick-fold"):
            with self.subTest(name):
                text = self.render_man(name)
                self.assertRegex(text, r"^%s\(1\)" % name.upper())
                for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "SEE ALSO"):
                    self.assertRegex(text, r"(?m)^%s$" % heading)
                self.assertIn("Tarnwick " + VERSION, text)

    def test_man_pages_name_every_option(self):
        fold = self.render_man("tarnwick-fold")
        for option in long_options(self.fold_help()):
            with self.subTest(option):
                self.assertRegex(fold, r"(?m)^\s+(-\w, )?%s\b" % re.escape(option),
                                 "packaging/man/tarnwick-fold.1.in lacks " + option)
        dialog = self.render_man("tarnwick")
        for option in ("--help", "--version"):
            self.assertRegex(dialog, r"(?m)^\s+%s\b" % option)


class Completion(Extracted):
    """tarnwick-fold's completion as bash-completion loads it from the root."""

    def complete(self, *words, cwd=None):
        script = """
source %s
XDG_DATA_DIRS=%s
__load_completion tarnwick-fold || exit 3
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
_tarnwick_fold tarnwick-fold "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%%s\\n' "${COMPREPLY[@]}"
""" % (BASH_COMPLETION, shlex.quote(self.path("usr/share")))
        done = run("bash", "-c", script, "bash", "tarnwick-fold", *words, cwd=cwd or self.tmp)
        self.assertEqual(done.returncode, 0, done.stderr)
        return [line for line in done.stdout.split("\n") if line]

    def test_offers_every_option_of_the_help(self):
        offered = self.complete("--")
        self.assertEqual(set(offered), set(long_options(self.fold_help())) | {"--"},
                         "packaging/completion/tarnwick-fold against tarnwick-fold --help")
        self.assertEqual(self.complete("--dr"), ["--dry-run"])
        self.assertLessEqual({"-n", "-j", "-q", "-h", "-V"}, set(self.complete("-")))

    def test_offers_folders_and_media_files_in_any_case(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        for name in ("a.wma", "B.WMA", "c.Wmv", "d.aSf", "name with blanks.wmv",
                     "e.mp3", "G.Mp3", "h.flac", "I.Ogg", "j.OGA", "k.opus", "notes.txt", "wma",
                     "f.wma.bak", "l.og", "m.flacc", "n.m4a", "O.M4B", "p.Mp4", "q.m4v"):
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "Music"))
        self.assertEqual(sorted(self.complete("", cwd=folder)),
                         sorted(["a.wma", "B.WMA", "c.Wmv", "d.aSf", "name with blanks.wmv",
                                 "e.mp3", "G.Mp3", "h.flac", "I.Ogg", "j.OGA", "k.opus", "n.m4a",
                                 "O.M4B", "p.Mp4", "Music"]))
        self.assertEqual(self.complete("-n", "na", cwd=folder), ["name with blanks.wmv"])
        # After --, a word with a leading dash is a path; after -j, a number.
        self.assertEqual(self.complete("--", "-", cwd=folder), [])
        self.assertEqual(self.complete("-j", "", cwd=folder), [])
        self.assertEqual(self.complete("--jobs=", cwd=folder), [])


class ExtractedPrograms(Extracted):
    def copy(self, name, as_name):
        path = os.path.join(self.tmp, as_name)
        shutil.copyfile(os.path.join(REAL_FILES, name), path)
        return path

    def assert_folded(self, path, fixture):
        tags = ASF(path).tags
        for name, (_, after) in fixture.values.items():
            self.assertEqual(tags[name][0].value, after, name)

    def test_fold_entry_on_three_files_folds_them_all(self):
        entry = self.path("usr/share/applications/tarnwick.fold.desktop")
        with open(entry, encoding="utf-8") as f:
            self.assertEqual(fold_entry.exec_arguments(f.read()),
                             ['/' + SCRIPTS[0], "%F"])
        fixture = fx.fixture("ffmpeg_fullwidth.wma")
        folder = tempfile.mkdtemp(dir=self.tmp)
        # The package's own script, which runs the package's tarnwick-fold
        # beside it (PATH has none).
        paths, _ = fold_entry.check_folds_the_selection(
            self, entry, folder,
            lambda p: shutil.copyfile(os.path.join(REAL_FILES, fixture.name), p),
            map_path=lambda p: self.root + p, env=dict(os.environ, PATH="/usr/bin:/bin"))
        for path in paths:
            self.assert_folded(path, fixture)

    def test_versions(self):
        for program in PROGRAMS:
            name = os.path.basename(program)
            with self.subTest(name):
                done = run(self.path(program), "--version")
                self.assertEqual((done.returncode, done.stdout), (0, "%s %s\n" % (name, VERSION)))

    def test_fold_tool_on_a_fixture(self):
        fixture = fx.fixture("ffmpeg_fullwidth.wma")
        path = self.copy(fixture.name, "fold tool.wma")
        done = run(self.path("usr/bin/tarnwick-fold"), "-q", path)
        self.assertEqual((done.returncode, done.stdout), (0, ""), done.stderr)
        self.assert_folded(path, fixture)

    def test_dialog_on_xvfb_with_a_file_then_enter(self):
        fixture = fx.fixture("ffmpeg_fullwidth.wma")
        path = self.copy(fixture.name, "dialog.wma")
        display = wine_env.VirtualDisplay()
        self.addCleanup(display.close)
        env = dict(os.environ, DISPLAY=display.name, LC_ALL="C.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        program = subprocess.Popen([self.path("usr/bin/tarnwick"), path], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: program.poll() is None and (program.kill(), program.wait()))
        xdotool = lambda *a: run("xdotool", *a, env=env, timeout=90)
        found = xdotool("search", "--sync", "--onlyvisible", "--name", "^Tarnwick$")
        self.assertEqual(found.returncode, 0, "the dialog did not show")
        window = found.stdout.split()[0]
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "Return")
        self.assertEqual(program.wait(30), 0)
        self.assert_folded(path, fixture)


class ReadmeInstall(unittest.TestCase):
    """`cmake --install build-release --strip`, as README gives it."""

    def test_installs_stripped_binaries(self):
        prefix = tempfile.mkdtemp(prefix="tarnwick-install-")
        self.addCleanup(shutil.rmtree, prefix, True)
        done = run("cmake", "--install", RELEASE_BUILD, "--strip", "--prefix", prefix)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for program in ("tarnwick", "tarnwick-fold"):
            with self.subTest(program):
                sections = section_names(os.path.join(prefix, "bin", program))
                self.assertIn(".text", sections)
                self.assertNotIn(".symtab", sections)
        self.assertTrue(glob.glob(os.path.join(prefix, "share", "man", "man1", "*.1.gz")))


if __name__ == "__main__":
    unittest.main()
