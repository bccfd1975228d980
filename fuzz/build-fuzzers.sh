#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or the folder given).
#   fuzz/build-fuzzers.sh [build-dir] [extra compile flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
shift || true
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer $*"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_WINDOWS=OFF >/dev/null
# Every fuzz target by name: a missing one fails the build.
targets="fuzz_pass fuzz_edit fuzz_header fuzz_id3 fuzz_mp4 fuzz_flac fuzz_ogg fuzz_vorbis_comment"
cmake --build "$build" --target $targets
