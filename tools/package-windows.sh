#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 and packs it, with the
# user's read-me (README.txt), into build-windows/tarnwick-windows.zip, ready
# to hand to a user.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

cmake -S . -B build-windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_TESTS=OFF \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$PWD/build-windows/bin"
cmake --build build-windows --target windows_zip -j "$(nproc)"
echo "build-windows/tarnwick-windows.zip:"
unzip -l build-windows/tarnwick-windows.zip
