#!/usr/bin/env bash
# Key arrival timing, CPU per key and how soon Keyloom takes the player's input,
# under Wine. "12 3", skip wait 120 ms throughout.
# 1. Against a stand-in game that reads each message as it comes, four senders side
#    by side in the same round: the finished Keyloom.exe, started and driven with real
#    input by keyloom_driver (F1, SECONDS of cycle, F1; the game has the keyboard);
#    the floor (the least this platform needs, in a program without a window); the
#    floor in a program that shows a window ("floor-window"); a message timer
#    re-armed whenever the interval changes. Click waits of 50 and 10 ms.
# 2. Keyloom.exe at 50 ms again while the driver uses its window as a player may
#    (drags it, opens the hotkey drop-down, the Info box, hides it to the tray and
#    back), against the floor of the same round.
# 3. Against a stand-in that reads its messages once per frame, as a game does:
#    Keyloom.exe at frames of 16, 33 and 100 ms, at a click wait of at least a frame
#    and at one shorter, while the driver clicks into its window every 200 ms. Each
#    round presses F1 at another moment of the game's frame; the table shows the
#    worst round.
# 4. Against a stand-in that hangs in the first key-down: F1 pressed 20 times while
#    it hangs, each press with a click right behind it.
# Each run of 1 to 3 lasts SECONDS, in REPEATS rounds, the cases taking turns; the
# first table shows the median of each figure over the rounds. With the defaults
# (30 s, 5 rounds) it takes about 45 minutes on an idle machine. docs/measurements.md
# holds the tables of past runs.
# usage: bench/run.sh [SECONDS [REPEATS]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
repeats=${2:-5}
sequence="12 3"
skip=120
clicks=(50 10)
senders=(program floor floor-window rearmed)
# Frame time and click wait of the paced runs: one wait of a frame or more, one shorter.
paced=("16 50" "16 10" "33 50" "33 20" "100 100" "100 50")
clicks_every_ms=200
hang_ms=20000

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
window_results=$out/window.jsonl
paced_results=$out/paced.jsonl
: >"$results"
: >"$window_results"
: >"$paced_results"

# Windows programs end their lines with CR LF.
driver() { scripts/wine-run "$prefix" "$build/tests/support/keyloom_driver.exe" "$@" | tr -d '\r'; }

# The Linux ids a sender reads on stdin: its own process's and the wineserver's; it
# reads their CPU time from /proc itself, for exactly the run.
linux_ids() {
  echo "$(wine_process_pid "$prefix" "$1") $(wineserver_pid "$prefix")"
}

# usage: start_game RECORD [STAND_IN_OPTIONS...]
start_game() {
  local record=$1
  shift
  scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$record")" "$@" &
}

# usage: program_run NAME CLICK "DRIVER_COMMAND..." [STAND_IN_OPTIONS...]: Keyloom.exe
# against a stand-in game, driven by keyloom_driver with the command given (run or
# use-window); leaves NAME.out and NAME.keys.
program_run() {
  local name=$1 click=$2 command=$3
  shift 3
  start_game "$name.keys" "$@"
  scripts/wine-run "$prefix" "$build/app/Keyloom.exe" &
  driver setup "$sequence" "$click" "$skip" >/dev/null
  # shellcheck disable=SC2086 # the command's words
  linux_ids Keyloom.exe | driver $command >"$name.out"
  driver close TForm1 >/dev/null
  driver close KeyloomRecordingWindow >/dev/null
  wait
}

bench_run() {
  local sender=$1 click=$2 name=$3
  start_game "$name.keys"
  linux_ids cycle_bench.exe | scripts/wine-run "$prefix" "$build/bench/cycle_bench.exe" "$sender" "$sequence" \
    "$click" "$skip" "$seconds" | tr -d '\r' >"$name.out"
  wait
}

# usage: run_case SENDER CLICK ROUND [RESULTS]
run_case() {
  local sender=$1 click=$2 round=$3 into=${4:-$results} name="$out/$1-$2-$3" label=$1
  case $sender in
    program) program_run "$name" "$click" "run $seconds 0"; label=Keyloom.exe ;;
    window-in-use) program_run "$name" "$click" "use-window $seconds"; label=Keyloom.exe ;;
    *) bench_run "$sender" "$click" "$name" ;;
  esac
  python3 bench/analyze.py run --sequence "$sequence" --click "$click" --skip "$skip" --sender "$label" \
    --round "$round" --driver-output "$name.out" --keys "$name.keys" >>"$into"
}

# usage: paced_case FRAME CLICK ROUND: F1 at another moment of the frame each round.
paced_case() {
  local frame=$1 click=$2 round=$3 name="$out/paced-$1-$2-$3"
  local phase=$(((round - 1) * 100 / repeats))
  program_run "$name" "$click" "run $seconds $clicks_every_ms $frame $phase" --frame-ms "$frame"
  python3 bench/analyze.py paced --sequence "$sequence" --click "$click" --skip "$skip" --frame "$frame" \
    --driver-output "$name.out" --keys "$name.keys" >>"$paced_results"
}

hung_game() {
  local name=$out/hung
  start_game "$name.keys" --hang-ms "$hang_ms"
  scripts/wine-run "$prefix" "$build/app/Keyloom.exe" &
  driver setup "$sequence" 50 "$skip" >/dev/null
  # The first press starts the cycle, whose first key hangs the game; the other 20
  # come while it hangs.
  driver toggles 21 250 >"$name.out"
  driver close TForm1 >/dev/null
  kill "$(wine_process_pid "$prefix" stand_in_game.exe)"
  wait 2>/dev/null || true
  tail -n +2 "$name.out" >"$name.during"
  python3 bench/analyze.py toggles "$name.during"
}

for round in $(seq "$repeats"); do
  for click in "${clicks[@]}"; do
    for sender in "${senders[@]}"; do
      run_case "$sender" "$click" "$round"
    done
  done
  run_case window-in-use 50 "$round" "$window_results"
  grep "\"round\": $round," "$results" | grep '"click": 50,' | grep '"sender": "floor"' >>"$window_results"
  for pair in "${paced[@]}"; do
    read -r frame click <<<"$pair"
    paced_case "$frame" "$click" "$round"
  done
done

echo "\"$sequence\", skip $skip ms, $seconds s per run, median of $repeats runs, $(basename "$build") build"
echo
echo "A game that reads each message as it comes: errors in ms against the ideal schedule (for Keyloom.exe"
echo "counted from the F1 press, before Keyloom took it), CPU in ms per key; (Nx) is the ratio to the floor's median"
echo
python3 bench/analyze.py table "$results"
echo
echo "Keyloom.exe at 50 ms while its window is in use, against the floor of the same round (ms)"
echo
python3 bench/analyze.py window-table "$window_results"
echo
echo "A game that reads its messages once per frame: Keyloom.exe, clicked into every $clicks_every_ms ms"
echo
python3 bench/analyze.py paced-table "$paced_results"
echo
echo "A game that hangs: $(hung_game)"
