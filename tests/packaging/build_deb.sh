#!/usr/bin/env bash
# The package build, as tools/package-linux.sh makes it, checked: it builds
# only what the package ships (no test, benchmark or fuzzer), and neither the
# compiler nor the linker warns. Its log is TARNWICK_BUILD_DIR.log.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TARNWICK_BUILD_DIR:?}
log=$build.log
bash tools/package-linux.sh 2>&1 | tee "$log"

status=0
if grep -n "warning:" "$log"; then
  echo "build_deb: the package build warned (above)" >&2
  status=1
fi
extra=$(ninja -C "$build" -t targets all | cut -d: -f1 | grep -E '^(bench|fuzz|tests)/' || true)
if [ -n "$extra" ]; then
  echo "build_deb: the package build has targets it does not ship:" >&2
  echo "$extra" | head -20 >&2
  status=1
fi
exit $status
