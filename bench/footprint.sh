#!/usr/bin/env bash
# Footprint of the finished Keyloom.exe: the program file's size by contents (code,
# data, resources... from its section sizes) and, under Wine beside a stand-in
# game, the time to the main window against that of a bare window program built
# the same way (bench/BareWindow.cpp), CPU and wake-ups while idle and while the
# cycle runs ("12 3", click wait 50 ms, skip wait 120 ms), against a stand-in that
# reads each message as it comes and against one that reads them once per 33 ms
# frame, as a game does, memory and window-system objects. CPU, wake-ups and memory are read from Linux (/proc) for the Wine process
# that runs Keyloom.exe. Prints Markdown tables; takes about 2 minutes once both
# builds and the prefix are made. docs/measurements.md holds the tables of past runs.
# usage: bench/footprint.sh
set -euo pipefail
cd "$(dirname "$0")/.."
sequence="12 3"
click=50
skip=120
starts=9
idle_s=30
run_s=60

bash scripts/setup.sh
source scripts/wine-lib.sh
cmake --preset win32 >/dev/null && cmake --build --preset win32 >/dev/null
build_for_wine
$headless && trap 'wine_stop "$prefix"' EXIT
out=$build/bench
mkdir -p "$out"
keyloom_exe=$build/app/Keyloom.exe
bare_exe=$build/bench/bare_window.exe
shipped_exe=build/win32/app/Keyloom.exe

# Windows programs end their lines with CR LF.
probe() { scripts/wine-run "$prefix" "$build/tests/support/keyloom_driver.exe" "$@" | tr -d '\r'; }
# keyloom_driver objects: the counts on the first line, the handles by type on a second.
object_counts() { sed -n 1p <<<"$1"; }
handle_types() { sed -n 's/^handle types: //p' <<<"$1"; }

# Bytes of each kind of contents of a PE file, by its sections, as "kind bytes" lines:
# the contents of the sections, then what headers and alignment add up to the file.
pe_contents() {
  local exe=$1 index name size kind sections=0
  declare -A bytes=()
  while read -r index name size; do
    [[ $index =~ ^[0-9]+$ ]] || continue
    case $name in
      .text) kind=code ;;
      .rdata) kind="read-only data" ;;
      .bss) continue ;;  # zero-filled at load: no bytes in the file
      .data | .CRT | .tls) kind=data ;;
      .eh_fram* | .pdata | .xdata) kind="unwind tables" ;;
      .idata) kind=imports ;;
      .reloc) kind=relocations ;;
      .rsrc) kind=resources ;;
      *) kind="other sections" ;;
    esac
    bytes[$kind]=$((${bytes[$kind]:-0} + 16#$size))
    sections=$((sections + 16#$size))
  done < <(x86_64-w64-mingw32-objdump -h "$exe" | awk '{ print $1, $2, $3 }')
  for kind in code "read-only data" data "unwind tables" imports relocations resources "other sections"; do
    [[ -n ${bytes[$kind]:-} ]] && echo "$kind ${bytes[$kind]}"
  done
  echo "headers and alignment $(($(stat -c %s "$exe") - sections))"
}
kib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1024 }'; }

# The contents of the shipped program and, when another build runs here, of that one.
size_table() {
  local measured="" line kind bytes
  [[ $(realpath "$keyloom_exe") != $(realpath "$shipped_exe") ]] && measured=$(basename "$build")
  echo "| contents of Keyloom.exe | win32 (shipped), KiB |${measured:+ $measured (measured here), KiB |}"
  echo "|---|---|${measured:+---|}"
  declare -A other=()
  if [[ -n $measured ]]; then
    while read -r line; do other[${line% *}]=${line##* }; done < <(pe_contents "$keyloom_exe")
  fi
  while read -r line; do
    kind=${line% *} bytes=${line##* }
    echo "| $kind | $(kib "$bytes") |${measured:+ $(kib "${other[$kind]:-0}") |}"
  done < <(pe_contents "$shipped_exe")
  echo "| **file** | **$(kib "$(stat -c %s "$shipped_exe")")** |${measured:+ **$(kib "$(stat -c %s "$keyloom_exe")")** |}"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
value_range() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { print low "–" high }'; }
# One start of PROGRAM, timed by the driver until its window of WINDOW_CLASS is visible.
start_ms() { probe start-time "$(windows_path "$1")" 1 "$2" | awk '/^start_ms/ { print $2 }'; }

# User + system CPU time of a process in clock ticks.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# Voluntary context switches of all threads of a process: each is a sleep, so the
# count over a quiet period counts the wake-ups.
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
threads() { ls "/proc/$1/task" | wc -l; }
now() { date +%s.%N; }
status_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
smaps_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/smaps_rollup"; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
kib_size() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f KiB", b / 1024 }'; }
cpu_percent() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f %%", 100 * t / hz / s }'; }
memory() { echo "VmRSS $(mib "$(status_kib "$1" VmRSS)"), RssAnon $(mib "$(status_kib "$1" RssAnon)"), Private_Dirty $(mib "$(smaps_kib "$1" Private_Dirty)")"; }

# Measures one period of SECONDS: sets cpu (% of one core), woke (wake-ups) and
# wake_threads for the process PID.
measure() {
  local pid=$1 seconds=$2 ticks0 woke0 t0
  ticks0=$(cpu_ticks "$pid") woke0=$(wakeups "$pid") t0=$(now)
  sleep "$seconds"
  local ticks1 woke1 t1
  ticks1=$(cpu_ticks "$pid") woke1=$(wakeups "$pid") t1=$(now)
  local elapsed
  elapsed=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  cpu=$(cpu_percent $((ticks1 - ticks0)) "$elapsed")
  woke=$((woke1 - woke0))
  wake_rate=$(awk -v n="$woke" -v s="$elapsed" 'BEGIN { printf "%.1f", n / s }')
  wake_threads=$(threads "$pid")
}

# Time to the main window: the probe starts Keyloom itself, before the measured one
# runs, and the bare window program in turn with it, so that both see the same
# machine; the first round warms Wine's caches and is not counted.
keyloom_starts=() bare_starts=()
for round in $(seq 0 "$starts"); do
  keyloom_ms=$(start_ms "$keyloom_exe" TForm1)
  bare_ms=$(start_ms "$bare_exe" KeyloomBareWindow)
  ((round > 0)) || continue
  keyloom_starts+=("$keyloom_ms") bare_starts+=("$bare_ms")
done
start_median=$(median "${keyloom_starts[@]}")
bare_median=$(median "${bare_starts[@]}")
start_ratio=$(awk -v k="$start_median" -v b="$bare_median" 'BEGIN { printf "%.2f", k / b }')

keys=$out/footprint.keys
paced_keys=$out/footprint-paced.keys
# Keyloom's key-downs in a game's record (WM_KEYDOWN is 256; Keyloom's keys have lParam 0).
key_downs() { awk '$1 == 256 && $3 == 0 { n++ } END { print n + 0 }' "$1"; }

scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$keys")" &
sleep 1
scripts/wine-run "$prefix" "$keyloom_exe" &
pid=$(wine_process_pid "$prefix" Keyloom.exe)
probe setup "$sequence" "$click" "$skip"
gui_idle=$(probe objects)
sleep 2

measure "$pid" "$idle_s"
idle_cpu=$cpu idle_woke=$woke idle_rate=$wake_rate idle_threads=$wake_threads
idle_memory=$(memory "$pid")

probe press-hotkey
measure "$pid" "$run_s"
run_cpu=$cpu run_woke=$woke run_rate=$wake_rate
probe press-hotkey

# The same beside a game that reads its messages once per 33 ms frame, picked in
# place of the first, whose record is complete once it has closed.
probe close KeyloomRecordingWindow >/dev/null
run_keys=$(key_downs "$keys")
scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$paced_keys")" --frame-ms 33 &
sleep 1
probe setup "$sequence" "$click" "$skip"
probe press-hotkey
measure "$pid" "$run_s"
paced_cpu=$cpu paced_woke=$woke paced_rate=$wake_rate
probe press-hotkey
run_memory=$(memory "$pid")
gui_run=$(probe objects)
probe close KeyloomRecordingWindow >/dev/null
paced_run_keys=$(key_downs "$paced_keys")

WINEPREFIX=$prefix "$wine_dir/wineserver" -k

echo "Keyloom.exe: the program file by kind (section contents)"
echo
size_table
echo
echo "Keyloom.exe footprint under Wine, $(basename "$build") build; \"$sequence\", click $click ms, skip $skip ms"
echo
echo "| figure | value | goal |"
echo "|---|---|---|"
echo "| exe size, win32 (shipped) | $(kib_size "$shipped_exe") | ≤ 300 KiB |"
echo "| exe size, $(basename "$build") (measured here) | $(kib_size "$keyloom_exe") | |"
echo "| start to main window shown, median of $starts | $start_median ms (range $(value_range "${keyloom_starts[@]}")) | |"
echo "| bare window program, start to window shown, median of $starts | $bare_median ms (range $(value_range "${bare_starts[@]}")) | |"
echo "| start time, Keyloom ÷ bare window program | ${start_ratio}× | ≤ 1.2× |"
echo "| CPU idle, $idle_s s | $idle_cpu of a core | |"
echo "| wake-ups idle, $idle_s s ($idle_threads threads) | $idle_woke ($idle_rate/s) | no timer wake-ups |"
echo "| CPU running, $run_s s | $run_cpu of a core | ≤ 1 % |"
echo "| wake-ups running, $run_s s | $run_woke ($run_rate/s) | |"
echo "| keys the game got while running | $run_keys | |"
echo "| CPU running, $run_s s, game reading once per 33 ms frame | $paced_cpu of a core | ≤ 1 % |"
echo "| wake-ups running, $run_s s, game reading once per 33 ms frame | $paced_woke ($paced_rate/s) | |"
echo "| keys that game got while running | $paced_run_keys | |"
echo "| memory idle | $idle_memory | |"
echo "| memory after the run | $run_memory | |"
echo "| objects idle (USER, GDI, windows, kernel handles) | $(object_counts "$gui_idle") | |"
echo "| objects after the run | $(object_counts "$gui_run") | |"
echo "| kernel handles by type after the run | $(handle_types "$gui_run") | |"
