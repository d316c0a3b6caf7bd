#!/usr/bin/env bash
# Measures the game network's hub on 127.0.0.1 against a bare relay (one
# poll thread, TCP_NODELAY, backlog 1024) and prints the ratios: a message's
# round trip with 2 and 1,000 clients, the first message after a join, a
# burst of 1,000 connects, 50,000 createRoom from one client; then a fault
# run (injected write faults, hub restarts) and a kill run (the hub program
# killed with SIGKILL at random moments), each counting acknowledged turns
# lost. Exits 1 when any acknowledged turn was lost.
#
#   scripts/hub-load.sh [BUILD_DIR] [--clients N] [--rounds N] [--rooms N] [--fault-turns N]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
if [[ $# -gt 0 && $1 != --* ]]; then build=$1; shift; fi
cmake --build "$build" --target hub_load tazzerin >/dev/null
# The kill run starts and SIGKILLs the hub program itself.
exec "$build/bench/hub_load" --hub-exe "$build/tazzerin" "$@"
