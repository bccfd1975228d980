#!/usr/bin/env bash
# Sets up, builds and starts Tarnwick.
#
#   tools/run.sh FILE   opens the dialog with FILE listed; OK folds it, Escape leaves it
#   tools/run.sh        a demo: makes a sample with full-width tags (ffmpeg), opens the
#                       dialog with it listed, and prints the tags before and after, and
#                       what ffprobe (and so players built on ffmpeg) shows; then
#                       tarnwick-fold folds the copy that the dialog leaves
#
# With no display ($DISPLAY and $WAYLAND_DISPLAY empty) the demo runs on a
# virtual display (Xvfb) and presses OK itself. TARNWICK_BUILD_DIR picks
# another build folder than build/.
set -euo pipefail

file=""
if [ $# -gt 1 ]; then
  echo "usage: tools/run.sh [FILE]" >&2
  exit 2
elif [ $# -eq 1 ]; then
  file=$(realpath -sm -- "$1") # before the cd below
fi

headless=false
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && headless=true

if [ -n "$file" ] && $headless; then
  echo "No display to show the dialog on. Run tools/run.sh without a file for the demo," >&2
  echo "which uses a virtual display." >&2
  exit 1
fi

cd "$(dirname "$0")/.."
tools/setup.sh
build=${TARNWICK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarnwick tarnwick-fold
program=$(realpath -- "$build")/shell/tarnwick
fold=$(realpath -- "$build")/cli/tarnwick-fold

if [ -n "$file" ]; then
  exec "$program" "$file"
fi

demo=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-demo.XXXXXX")
sample="$demo/sample.wma"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=1" -c:a wmav2 \
  -metadata title="ＴＡＲＮＷＩＣＫ　Ｄｅｍｏ" -metadata album="ＡＬＢＵＭ　２０２４" \
  -metadata album_artist="ＴＨＥ　ＢＡＮＤ" -metadata artist="ＡＲＴＩＳＴ" "$sample"

show_tags() {
  /usr/bin/python3 - "$sample" <<'PY'
import sys
from mutagen.asf import ASF
tags = ASF(sys.argv[1]).tags
for name in ("Title", "WM/AlbumTitle", "WM/AlbumArtist", "Author"):
    values = tags.get(name)
    print("  %-15s %s" % (name, values[0].value if values else "(none)"))
PY
}

# What players built on ffmpeg's libraries show: ffprobe's title, album and
# album artist.
show_ffprobe() {
  ffprobe -v error -show_entries format_tags=title,album,album_artist \
    -of default=noprint_wrappers=1 "$sample" | sed 's/^TAG:/  ffprobe /'
}

echo "Sample: $sample"
echo "Tags before:"
show_tags

status=0
if $headless; then
  echo "No display: running the dialog on a virtual display (Xvfb) and pressing OK."
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  # Xvfb picks a free display number and writes it to fd 4.
  Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$fifo_dir/display" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  read -r number < "$fifo_dir/display"
  rm -r "$fifo_dir"
  export DISPLAY=":$number"
  "$program" "$sample" &
  app=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tarnwick$' | head -n 1)
  xdotool windowfocus --sync "$window"
  sleep 0.5
  import -window root "$demo/dialog.png" || true
  xdotool key Return
  wait $app || status=$?
  echo "The dialog as it showed: $demo/dialog.png"
else
  echo "The dialog lists the sample. Press OK (or Enter) to fold it, Escape to leave it."
  "$program" "$sample" || status=$?
fi

echo "Tags after (exit code $status):"
show_tags
echo "What players show after the dialog:"
show_ffprobe
echo "The dialog folds only the first copy of each tag. ffmpeg wrote the"
echo "title a second time, and that copy is the one its players read."
echo "tarnwick-fold folds every copy:"
"$fold" "$sample" || status=$?
echo "What players show after tarnwick-fold:"
show_ffprobe
exit $status
