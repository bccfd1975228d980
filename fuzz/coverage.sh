#!/usr/bin/env bash
# Line coverage of the editor's source (platform/wmeditor) over a corpus: the
# fuzz targets are built as replayers with clang's source-based coverage, run
# over the given inputs, and llvm-cov reports per file.
#   fuzz/coverage.sh <corpus-dir-or-file>...   (default: fuzz/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_COV_BUILD_DIR:-build-fuzz-cov}
inputs=("$@")
[ ${#inputs[@]} -gt 0 ] || inputs=(fuzz/corpus)
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DTARNWICK_FUZZ=OFF -DTARNWICK_TESTS=OFF -DTARNWICK_WINDOWS=OFF >/dev/null
# Every fuzz target by name: a missing one fails the build.
targets="fuzz_pass fuzz_edit fuzz_header"
cmake --build "$build" --target $targets >/dev/null

rm -f "$build"/cov-*.profraw
objects=()
for t in $targets; do
  LLVM_PROFILE_FILE="$build/cov-$t.profraw" "$build/fuzz/$t" "${inputs[@]}" 2>/dev/null
  objects+=(-object "$build/fuzz/$t")
done
llvm-profdata merge -sparse "$build"/cov-*.profraw -o "$build/cov.profdata"
llvm-cov report "${objects[@]:1}" -instr-profile="$build/cov.profdata" \
  $(ls platform/wmeditor/*.cpp) 
