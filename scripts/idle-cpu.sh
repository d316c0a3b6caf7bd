#!/usr/bin/env bash
# Measures how much the window costs: CPU time (percent of one core) and
# resident size of the game over a quiet stretch, on the main menu and on a
# board with only its clock ticking, and while words are traced on the board
# (xdotool, a finger's pace), next to a bare SDL2 window that redraws one
# image 60 times a second. Starts Xvfb when there is no DISPLAY.
#
#   scripts/idle-cpu.sh [BUILD_DIR]     (default: build-dev, else build)
# Environment: SECONDS_MEASURED (10), SETTLE (3), BOARD_SETTLE (10: the deal's
# spin plays first), IDLE_DISPLAY (:97), HUB_PORT (the game's default).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-}
if [[ -z $build ]]; then
  if [[ -x $root/build-dev/tazzerin ]]; then build=$root/build-dev; else build=$root/build; fi
fi
game=$build/tazzerin
resources=$build/resources
measured=${SECONDS_MEASURED:-10}
settle=${SETTLE:-3}
board_settle=${BOARD_SETTLE:-10}
for tool in xdotool pkg-config c++; do
  command -v "$tool" >/dev/null || { echo "idle-cpu: needs $tool" >&2; exit 1; }
done
[[ -x $game ]] || { echo "idle-cpu: no $game (build first)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -z ${DISPLAY:-} ]]; then
  command -v Xvfb >/dev/null || { echo "idle-cpu: no DISPLAY and no Xvfb" >&2; exit 1; }
  export DISPLAY=${IDLE_DISPLAY:-:97}
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

# CPU ticks (user + system) of a process, from /proc/PID/stat.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Sleeps the main thread took (one a wake of the loop).
wakes() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/status"; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)

# Prints "<cpu percent of one core> <resident MB> <wakes a second>" for PID over $measured s.
measure() {
  local pid=$1 t0 t1 w0 w1
  t0=$(ticks "$pid")
  w0=$(wakes "$pid")
  sleep "$measured"
  t1=$(ticks "$pid")
  w1=$(wakes "$pid")
  echo "$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$measured" 'BEGIN { printf "%.1f", 100 * d / hz / s }') $(rss_mb "$pid")" \
    "$(awk -v d=$((w1 - w0)) -v s="$measured" 'BEGIN { printf "%.0f", d / s }')"
}

# --- the bare window: one image, redrawn 60 times a second
cat >"$work/bare.cpp" <<'CPP'
#include <SDL.h>
#include <SDL_image.h>
int main(int argc, char** argv) {
  SDL_Init(SDL_INIT_VIDEO);
  IMG_Init(IMG_INIT_PNG);
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640, 0);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  SDL_RenderSetLogicalSize(r, 480, 320);
  SDL_Surface* s = argc > 1 ? IMG_Load(argv[1]) : nullptr;
  SDL_Texture* t = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
  for (;;) {
    Uint32 start = SDL_GetTicks();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) return 0;
    SDL_RenderClear(r);
    if (t) SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
    Uint32 spent = SDL_GetTicks() - start;
    if (spent < 16) SDL_Delay(16 - spent);
  }
}
CPP
# shellcheck disable=SC2046
c++ -O2 -o "$work/bare" "$work/bare.cpp" $(pkg-config --cflags --libs sdl2 SDL2_image)
"$work/bare" "$resources/PNG/bg_mountain.png" &
bare=$!
pids+=("$bare")
sleep "$settle"
read -r bare_cpu bare_rss bare_wakes < <(measure "$bare")
kill "$bare" 2>/dev/null || true

# --- the game: idle main menu, then a board with its clock ticking
hub_args=()
[[ -n ${HUB_PORT:-} ]] && hub_args=(--hub-port "$HUB_PORT")
"$game" --documents "$work/docs" --mute --seed 1 "${hub_args[@]}" >"$work/game.log" 2>&1 &
gpid=$!
pids+=("$gpid")
sleep "$settle"

# Taps at content coordinates of the 480 x 320 letterboxed view.
win=$(xdotool search --sync --name '^Tazzerin$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
scale=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { s = w / 480; if (h / 320 < s) s = h / 320; print s }')
# Window pixels of a content point.
px() { awk -v c="$1" -v s="$scale" -v w="$WIDTH" 'BEGIN { printf "%d", (w - 480 * s) / 2 + c * s }'; }
py() { awk -v c="$1" -v s="$scale" -v h="$HEIGHT" 'BEGIN { printf "%d", (h - 320 * s) / 2 + c * s }'; }
tap() {
  xdotool mousemove --window "$win" "$(px "$1")" "$(py "$2")" mousedown 1
  sleep 0.1
  xdotool mouseup 1
}
# Traces words for $1 seconds: a press on a tile, through five more at
# about 60 moves a second, lifted, a short pause, again.
trace_words() {
  local until=$((SECONDS + $1)) i s x0 y0 x1 y1
  # Tile centres, as content points: S E H A W E on the second and third rows.
  local path=(128 157 210 157 210 220 128 220 46 220 46 157)
  while ((SECONDS < until)); do
    xdotool mousemove --window "$win" "$(px "${path[0]}")" "$(py "${path[1]}")" mousedown 1
    for ((i = 2; i < ${#path[@]}; i += 2)); do
      x0=${path[i - 2]} y0=${path[i - 1]} x1=${path[i]} y1=${path[i + 1]}
      for s in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --window "$win" "$(px $(((x0 * (8 - s) + x1 * s) / 8)))" \
          "$(py $(((y0 * (8 - s) + y1 * s) / 8)))"
        sleep 0.016
      done
    done
    xdotool mouseup 1
    sleep 0.4
  done
}
# A first run opens on the sign-in welcome: SKIP (395, 280) leaves it for the menu.
tap 395 280
sleep "$settle"
read -r menu_cpu menu_rss menu_wakes < <(measure "$gpid")

# PLAY SOLO (240, 45); a first solo game shows its help pages first: their
# close button (412, 42) deals the board.
tap 240 45
sleep 3
tap 412 42
sleep "$board_settle"
read -r board_cpu board_rss board_wakes < <(measure "$gpid")

# Words traced on the same board.
trace_words "$measured" &
tracer=$!
pids+=("$tracer")
read -r trace_cpu trace_rss trace_wakes < <(measure "$gpid")
wait "$tracer" 2>/dev/null || true

printf '%-28s %8s %10s %8s\n' "" "CPU %" "RSS MB" "wakes/s"
printf '%-28s %8s %10s %8s\n' "bare SDL2 window (60 fps)" "$bare_cpu" "$bare_rss" "$bare_wakes"
printf '%-28s %8s %10s %8s\n' "idle main menu" "$menu_cpu" "$menu_rss" "$menu_wakes"
printf '%-28s %8s %10s %8s\n' "board, clock ticking" "$board_cpu" "$board_rss" "$board_wakes"
printf '%-28s %8s %10s %8s\n' "board, words traced" "$trace_cpu" "$trace_rss" "$trace_wakes"
awk -v m="$menu_cpu" -v b="$board_cpu" -v t="$trace_cpu" -v bare="$bare_cpu" -v r1="$menu_rss" -v r2="$board_rss" -v rb="$bare_rss" 'BEGIN {
  rss = r1 > r2 ? r1 : r2
  ratio = bare > 0 ? t / bare : 0
  printf "aims: menu < 3%% %s, board < 10%% %s, tracing <= 1.5x bare %s (%.2fx), RSS <= bare + 30 MB %s (+%.1f MB)\n",
    (m < 3 ? "met" : "MISSED"), (b < 10 ? "met" : "MISSED"), (ratio <= 1.5 ? "met" : "MISSED"), ratio,
    (rss - rb <= 30 ? "met" : "MISSED"), rss - rb
}'
