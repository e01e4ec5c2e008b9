#!/usr/bin/env bash
# Key arrival timing and CPU per key under Wine, three senders side by side in the
# same run against the same stand-in game: Keyloom's own tick and key delivery, the
# floor (the least this platform needs) and a message timer re-armed whenever the
# interval changes. "12 3", skip wait 120 ms, click waits of 50 and 10 ms. Each
# sender runs SECONDS per click wait, REPEATS times, the senders taking turns; the
# table shows the median of each figure over the repeats. With the defaults
# (30 s, 5 repeats) it takes about 16 minutes on an idle machine.
# usage: bench/run.sh [SECONDS [REPEATS]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
repeats=${2:-5}
sequence="12 3"
skip=120
clicks=(50 10)
senders=(keyloom floor rearmed)

bash scripts/setup.sh
source scripts/wine-lib.sh
# Timing taken under an emulator would be the emulator's: the 32-bit (shipped)
# build is measured only where 32-bit code runs natively (wine_build_preset).
build_for_wine
if $headless; then
  trap 'wine_stop "$prefix"' EXIT
  # Keeps the server and the prefix's own processes up between runs, which would
  # otherwise start again for each run. Fails harmlessly when a server runs already.
  WINEPREFIX=$prefix "$wine_dir/wineserver" -p 2>/dev/null || true
fi
out=$build/bench
mkdir -p "$out"
results=$out/results.jsonl
: >"$results"

# The driver reads its own and the wineserver's Linux process ids on stdin: it
# reads their CPU time from /proc itself, for exactly the run.
linux_ids() {
  echo "$(wine_process_pid "$prefix" cycle_bench.exe) $(wineserver_pid "$prefix")"
}

run_case() {
  local sender=$1 click=$2 name="$out/$1-$2-$3"
  scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$name.keys")" &
  local game=$!
  linux_ids | scripts/wine-run "$prefix" "$build/bench/cycle_bench.exe" "$sender" "$sequence" "$click" "$skip" \
    "$seconds" | tr -d '\r' >"$name.out"
  wait "$game"
  python3 bench/analyze.py run --sequence "$sequence" --click "$click" --skip "$skip" --sender "$sender" \
    --driver-output "$name.out" --keys "$name.keys" >>"$results"
}

for repeat in $(seq "$repeats"); do
  for click in "${clicks[@]}"; do
    for sender in "${senders[@]}"; do
      run_case "$sender" "$click" "$repeat"
    done
  done
done

echo "\"$sequence\", skip $skip ms, $seconds s per run, median of $repeats runs, $(basename "$build") build; errors in ms against"
echo "the ideal schedule, CPU in ms per key; (Nx) is the ratio to the floor's median"
echo
python3 bench/analyze.py table "$results"
