#!/usr/bin/env bash
# Soak test: Keyloom.exe presses "1" into a stand-in game every 10 ms for TICKS ticks
# (100,000 by default: about 17 minutes), driven by real input. Passes when the
# objects its process holds (USER, GDI, windows, kernel handles) are the same at the
# end as after the first 1,000 ticks, its private memory has not grown, and it
# still stops on F1 and closes normally.
# Wine gives neither USER/GDI counts nor private bytes of a process: the windows the
# process owns stand in for USER objects, and its memory is read from Linux: the
# private dirty pages of the process that runs Keyloom.exe.
# usage: soak.sh BUILD_DIR [TICKS]
set -euo pipefail
build=$(realpath "$1")
ticks=${2:-100000}
first_ticks=1000
click_ms=10
# Pages Wine's allocator may take on at any point; a leak of even a few bytes per
# tick grows far past this over the run.
memory_slack_kib=256
scripts=$(realpath "$(dirname "$0")/../../scripts")
source "$scripts/wine-lib.sh"
prefix=$build/wineprefix
out=$build/soak
mkdir -p "$out"
keys=$out/game.keys
rm -f "$keys"

run() { "$scripts/wine-run" "$prefix" "$@"; }
# Windows programs end their lines with CR LF.
driver() { run "$build/tests/support/keyloom_driver.exe" "$@" | tr -d '\r'; }
# Keyloom's key-downs in the game's record (WM_KEYDOWN is 256; Keyloom sends lParam 0).
keys_sent() { awk '$1 == 256 && $3 == 0 { n++ } END { print n + 0 }' "$keys" 2>/dev/null || echo 0; }
private_kib() { awk '$1 == "Private_Dirty:" { print $2 }' "/proc/$1/smaps_rollup"; }
fail() { echo "soak: FAILED: $*"; exit 1; }

# Waits until the game got COUNT keys, at most SECONDS.
await_keys() {
  local count=$1 seconds=$2 sent
  for _ in $(seq "$seconds"); do
    sent=$(keys_sent)
    ((sent >= count)) && return 0
    sleep 1
  done
  fail "the game got $(keys_sent) keys of $count within $seconds s"
}

cleanup() {
  driver close TForm1 >/dev/null 2>&1 || true
  driver close KeyloomRecordingWindow >/dev/null 2>&1 || true
}
trap cleanup EXIT

run "$build/tests/support/stand_in_game.exe" "$(windows_path "$keys")" &
run "$build/app/Keyloom.exe" &
pid=$(wine_process_pid "$prefix" Keyloom.exe)
driver setup 1 "$click_ms" 120
driver press-hotkey
started=$(date +%s)

await_keys "$first_ticks" 60
first_objects=$(driver objects)
first_private=$(private_kib "$pid")
echo "after $(keys_sent) ticks: $first_objects; private dirty $first_private KiB"

await_keys "$ticks" $((ticks * click_ms * 3 / 2000 + 120))
last_objects=$(driver objects)
last_private=$(private_kib "$pid")
elapsed=$(($(date +%s) - started))
echo "after $(keys_sent) ticks ($elapsed s): $last_objects; private dirty $last_private KiB"

driver press-hotkey
sleep 1
stopped_at=$(keys_sent)
sleep 1
[[ $(keys_sent) == "$stopped_at" ]] || fail "keys still came after F1"
driver close TForm1 >/dev/null || fail "Keyloom did not close normally"

[[ $last_objects == "$first_objects" ]] || fail "objects changed: '$first_objects' -> '$last_objects'"
growth=$((last_private - first_private))
((growth <= memory_slack_kib)) || fail "private memory grew by $growth KiB"
echo "soak: passed: $ticks ticks at $click_ms ms in $elapsed s; private memory $first_private -> $last_private KiB; objects unchanged"
