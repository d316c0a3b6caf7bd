#!/usr/bin/env bash
# Measures the game network's hub on 127.0.0.1 against a bare relay (one
# poll thread, TCP_NODELAY, backlog 1024) and prints the ratios. The hub is
# the program itself (tazzerin --hub) on a database file of its own: a
# message's round trip with 2 clients, 1,000 clients all sending (CPU per
# message of each), a burst of 1,000 connects on an empty database and on one
# holding 6,000 players and 10,000 matches, 50,000 createRoom from 100
# players (each room left again), and runs with 10,000 and 50,000 kept
# matches timing a turn, another player's requests meanwhile, a new match and
# new players' hellos; then a fault run (injected write faults, hub restarts)
# and a kill run (the hub program killed with SIGKILL at random moments),
# each counting acknowledged turns lost. Exits 1 when any acknowledged turn
# was lost.
#
#   scripts/hub-load.sh [BUILD_DIR] [--clients N] [--rounds N] [--rooms N] [--turns N]
#                       [--matches N,N] [--fault-turns N] [--load-only]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
if [[ $# -gt 0 && $1 != --* ]]; then build=$1; shift; fi
cmake --build "$build" --target hub_load tazzerin >/dev/null
# The hub measured, and killed in the kill run, is the program.
exec "$build/bench/hub_load" --hub-exe "$build/tazzerin" "$@"
