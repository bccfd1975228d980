#!/usr/bin/env bash
# The fuzz smoke run for CI (about two minutes): builds the libFuzzer targets
# and runs them side by side, FUZZ_SECONDS each (default 60), over the seeds
# and the real files that ctest makes (FUZZ_FIXTURES, default build/real_files);
# the ID3v2 and MP4 targets over their own seeds (fuzz/corpus-id3,
# fuzz/corpus-mp4) and dictionaries.
# Fails on any crash, sanitizer report, leak or timeout; the failing input is
# kept in build-fuzz/smoke/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
fuzz/build-fuzzers.sh "$build"

pids=()
targets=()
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  work="$build/smoke/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  # A format's own target takes its own seeds and dictionary
  # (fuzz/corpus-id3 and fuzz/id3.dict for fuzz_id3, and so on; the FLAC and
  # Ogg targets share fuzz/corpus-comment and fuzz/comment.dict).
  format=${name#fuzz_}
  case $format in flac|ogg|vorbis_comment) format=comment ;; esac # one set for the three
  if [ -d "fuzz/corpus-$format" ] && [ -f "fuzz/$format.dict" ]; then
    cp fuzz/corpus-"$format"/* "$work/corpus"/
    dict=fuzz/$format.dict
  else
    fuzz/seed-corpus.sh "$work/corpus" ${FUZZ_FIXTURES:-build/real_files} >/dev/null
    dict=fuzz/asf.dict
  fi
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" "$work/corpus" -dict="$dict" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=262144 -print_final_stats=1 -artifact_prefix="$work/" \
    >"$work/log" 2>&1 &
  pids+=($!)
  targets+=("$name")
done

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -E '^stat::number_of_executed_units' "$build/smoke/${targets[$i]}/log" | awk '{print $2}') runs, $(grep -E '#[0-9]+.*DONE' "$build/smoke/${targets[$i]}/log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')"
  else
    echo "${targets[$i]}: FAILED (log: $build/smoke/${targets[$i]}/log)"
    tail -40 "$build/smoke/${targets[$i]}/log"
    status=1
  fi
done
exit $status
