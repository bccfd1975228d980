#!/usr/bin/python3
"""Makes the Wine prefix that the Windows tests run in (a fresh one each run).

Usage: make_prefix.py PREFIX

Wine has no "ＭＳ Ｐゴシック", the font that "DLG1" asks for, so the prefix
replaces it with a Japanese font that fontconfig finds on this machine
(fonts-noto-cjk); without it the dialog's Japanese text shows as boxes.

The virtual display has no window manager, so the prefix also tells Wine to
draw the windows' frames and captions itself ("Managed" off); otherwise the
dialog would show without its caption."""

import os
import shutil
import subprocess
import sys

import wine_env

DIALOG_FONT = "ＭＳ Ｐゴシック"
JAPANESE_FONT = "Noto Sans CJK JP"
REPLACEMENTS = r"HKCU\Software\Wine\Fonts\Replacements"
X11_DRIVER = r"HKCU\Software\Wine\X11 Driver"


def run(args, env, timeout=180):
    subprocess.run(args, env=env, check=True, timeout=timeout,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(prefix):
    prefix = os.path.abspath(prefix)
    if os.path.exists(prefix):
        wine_env.kill_wineserver(prefix)
        shutil.rmtree(prefix)
    os.makedirs(prefix)
    display = wine_env.VirtualDisplay()
    try:
        env = wine_env.wine_environment(prefix, display.name)
        run(["wineboot", "--init"], env)
        run(["wine", "reg", "add", REPLACEMENTS, "/v", DIALOG_FONT, "/t", "REG_SZ",
             "/d", JAPANESE_FONT, "/f"], env)
        run(["wine", "reg", "add", X11_DRIVER, "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f"],
            env)
        run(["wineserver", "-w"], env)
    finally:
        wine_env.kill_wineserver(prefix)
        display.close()
    # user.reg writes a name's non-ASCII units as \xNNNN.
    entry = '"%s"="%s"' % ("".join(c if ord(c) < 0x80 else "\\x%04x" % ord(c)
                                   for c in DIALOG_FONT), JAPANESE_FONT)
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        if entry not in f.read():
            sys.exit("the font replacement did not reach the registry")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
