#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs each for a bounded
# time: scripts/fuzz.sh [SECONDS] (default 20 each). Skips with status 0 when
# clang or its fuzzer runtime is missing; exits 1 when a target finds a crash,
# leaking input or time-out (the input is kept under build-fuzz/findings/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
build=${TZ_FUZZ_BUILD:-$root/build-fuzz}
jobs=${TZ_FUZZ_JOBS:-4}
targets=(player_record_fuzz solo_record_fuzz top_board_fuzz settings_fuzz script_line_fuzz hub_frame_fuzz
  hub_file_fuzz match_files_fuzz word_list_fuzz storage_journal_fuzz)

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "fuzz: clang not found; fuzzing skipped"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: clang has no libFuzzer runtime (Debian: libclang-rt-14-dev); fuzzing skipped"
  exit 0
fi

echo "=== fuzz: building in $build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTZ_FUZZ=ON \
  -DTZ_BUILD_TESTS=OFF -DTZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target tz_fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
rm -rf "$build/findings"  # this run's findings only
mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
  # New inputs go to a working corpus in the build folder; the tree keeps its seeds.
  work="$build/corpus/$t"
  mkdir -p "$work"
  log="$build/$t.log"
  # A target with a dictionary beside it (fuzz/TARGET.dict) gets it.
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  if "$build/fuzz/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "$work" "$root/fuzz/corpus/$t" \
    >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz: $t: ${runs:-?} runs in ${seconds} s, no finding"
  else
    status=1
    echo "fuzz: $t: FINDING (log $log)" >&2
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -8 >&2 || true
  fi
done
exit "$status"
