#!/usr/bin/env bash
# Plays solo boards with the real program and kills it with SIGKILL at
# random moments, then counts the words whose coins were on screen for 30 ms
# or more and were lost, and the times "data.json" and "tileSet.json" came
# back out of step. Exits 1 when any was. The documents folder lies in the
# build tree, on the disk the build is on (a RAM disk would hide the cost of
# fsync).
#
#   scripts/kill-solo.sh [BUILD_DIR] [--kills N] [--seed N] [--pace-ms N] [--shown-ms N]
#
# The default of 200 kills takes two to three minutes; the campaign figures come
# from --kills 1000 or more.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
if [[ $# -gt 0 && $1 != --* ]]; then build=$1; shift; fi
cmake --build "$build" --target kill_solo tazzerin tz_assets >/dev/null
exec "$build/bench/kill_solo" --program "$build/tazzerin" --resources "$build/resources" \
  --docs "$build/kill-solo-docs" "$@"
