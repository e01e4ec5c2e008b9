#!/usr/bin/env bash
# Key arrival timing of the key cycle under Wine: the program's timer side by side
# with a message timer re-armed at each tick. "12 3", skip wait 120 ms, click waits
# of 50 and 10 ms. Prints a Markdown table; takes about 4 minutes for 1000 steps.
# usage: bench/run.sh [STEPS]
set -euo pipefail
cd "$(dirname "$0")/.."
steps=${1:-1000}
sequence="12 3"
skip=120

bash scripts/setup.sh
source scripts/wine-lib.sh
build_for_wine
$headless && trap 'wine_stop "$prefix"' EXIT
out=$build/bench
mkdir -p "$out"

run_case() {
  local timer=$1 click=$2 name="$out/$1-$2"
  scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$name.keys")" &
  local game=$!
  scripts/wine-run "$prefix" "$build/bench/cycle_bench.exe" "$timer" "$sequence" "$click" "$skip" "$steps" >"$name.out"
  wait "$game"
  python3 bench/analyze.py --sequence "$sequence" --click "$click" --skip "$skip" --steps "$steps" \
    --driver-output "$name.out" --keys "$name.keys" --label "$timer"
}

echo "\"$sequence\", skip $skip ms, $steps steps, $(basename "$build") build; errors in ms against the ideal schedule"
echo
echo "| timer | click ms | keys | mean | p99 | max | last key | p99 key-to-key change | pushed back | Keyloom CPU |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for click in 50 10; do
  run_case steady "$click"
  run_case rearmed "$click"
done
