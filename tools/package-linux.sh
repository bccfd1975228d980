#!/usr/bin/env bash
# Builds the Linux programs as a Release build in build-release/ and packs
# them with CPack into a Debian package, build-release/package/*.deb: only
# what it ships (no tests, benchmarks or fuzzers) with no warning; the
# stripped binaries, the desktop entry, the icon, the man pages, the bash
# completion and the AppStream metainfo, with Depends from dpkg-shlibdeps.
#
# TARNWICK_BUILD_DIR picks another build folder, TARNWICK_JOBS the number of
# compile jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

build=${TARNWICK_BUILD_DIR:-build-release}
jobs=${TARNWICK_JOBS:-$(nproc)}

# Debian's compiler and linker flags, hardening included, as a Debian build uses them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_TESTS=OFF -DTARNWICK_WINDOWS=OFF -DTARNWICK_DEVELOPER_TOOLS=OFF \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j "$jobs"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/package/*.deb)
echo "$deb:"
dpkg-deb --info "$deb"
