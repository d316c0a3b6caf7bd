#!/usr/bin/env bash
# Builds Tazzerin (Release) and starts it in a window. Extra arguments go to
# the game, e.g. scripts/play.sh --mute
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DTZ_BUILD_TESTS=OFF -DTZ_BUILD_BENCH=OFF
cmake --build "$root/build" -j"$(nproc)" --target tazzerin
exec "$root/build/tazzerin" "$@"
