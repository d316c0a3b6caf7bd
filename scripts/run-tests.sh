#!/usr/bin/env bash
# Builds Tazzerin and runs every test twice: in a RelWithDebInfo build, then in
# a build under AddressSanitizer and UndefinedBehaviorSanitizer; then runs the
# fuzz targets for a short time each (scripts/fuzz.sh, skipped without clang).
# Everything always runs; the exit status is non-zero when anything failed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-deps.sh"

run() {
  local dir=$1
  shift
  echo "=== $dir"
  cmake -S "$root" -B "$dir" "$@" &&
    cmake --build "$dir" -j"$(nproc)" &&
    (cd "$dir" && ctest --output-on-failure -j"$(nproc)")
}

status=0
run "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTZ_SANITIZE=OFF || status=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTZ_SANITIZE=ON || status=1
echo "=== fuzz"
"$root/scripts/fuzz.sh" "${TZ_FUZZ_SECONDS:-20}" || status=1

if ((status == 0)); then
  echo "=== all tests passed"
else
  echo "=== some builds or tests FAILED" >&2
fi
exit "$status"
