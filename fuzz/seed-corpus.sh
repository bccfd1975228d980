#!/usr/bin/env bash
# Fills a run corpus folder with the committed seeds and with the media files
# that the test fixtures made (when a build has made them), at most 256 KB each.
#   fuzz/seed-corpus.sh <corpus-dir> [fixture-dir...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$1
shift
mkdir -p "$corpus"
cp -n "$here"/corpus/* "$corpus"/
for dir in "$@"; do
  [ -d "$dir" ] || continue
  find "$dir" -type f \( -iname '*.wma' -o -iname '*.wmv' -o -iname '*.asf' -o -iname '*.flac' \
    -o -iname '*.ogg' -o -iname '*.oga' -o -iname '*.opus' \) -size -256k -print0 |
    while IFS= read -r -d '' f; do
      cp -n "$f" "$corpus/fixture-$(basename "$(dirname "$f")")-$(basename "$f")"
    done
done
echo "$(ls "$corpus" | wc -l) inputs in $corpus"
