#!/usr/bin/env bash
# The long fuzz run: every target at once, each with JOBS worker processes
# (default 4) for FUZZ_SECONDS seconds (default 900), over a corpus that persists in
# build-fuzz/long/<target>/corpus between runs. Crashes are collected, not
# fatal; they land in build-fuzz/long/<target>/ as crash-*, timeout-*, oom-*.
# At the end each corpus is minimised, and the figures are printed.
#   JOBS=4 FUZZ_SECONDS=900 fuzz/run-long.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${JOBS:-4}
seconds=${FUZZ_SECONDS:-900}
fuzz/build-fuzzers.sh "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

pids=()
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  work="$build/long/$name"
  mkdir -p "$work/corpus"
  if [ "$name" = fuzz_id3 ]; then
    cp -n fuzz/corpus-id3/* "$work/corpus"/
    dict=id3.dict
  else
    fuzz/seed-corpus.sh "$work/corpus" ${FUZZ_FIXTURES:-build/real_files} >/dev/null
    dict=asf.dict
  fi
  (cd "$work" && "$OLDPWD/$exe" corpus -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
     -ignore_ooms=1 -dict="$OLDPWD/fuzz/$dict" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -max_len=262144 -artifact_prefix=./ >log 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

for exe in "$build"/fuzz/fuzz_*; do
  name=$(basename "$exe")
  work="$build/long/$name"
  [ -d "$work" ] || continue
  rm -rf "$work/minimised"
  mkdir -p "$work/minimised"
  "$exe" -merge=1 -timeout=10 "$work/minimised" "$work/corpus" >"$work/merge.log" 2>&1 || true
  rm -rf "$work/corpus"
  mv "$work/minimised" "$work/corpus"
  last=$(grep -E '^#[0-9]+: cov:' "$work/log" | tail -1)
  echo "$name: ${seconds}s x $jobs jobs; last status: $last"
  echo "  corpus after merge: $(ls "$work/corpus" | wc -l) inputs; findings: $(ls "$work" | grep -cE '^(crash|timeout|oom|leak)-' || true)"
done
