#!/usr/bin/env bash
# Soak test: Keyloom.exe walks "12 3" (three keys and a pause) in a stand-in game
# with click and skip waits of 10 ms for TICKS steps (100,000 by default: 75,000
# keys, about 17 minutes), driven by real input. Early in the run the player does
# what a player does beside the cycle: refreshes the list, hides Keyloom to the tray
# and brings it back, and stops and starts the cycle; before each check the player
# stops and starts it three times more and picks a second game and the first again.
# Passes when the objects its
# process holds (USER, GDI, windows, kernel handles) stay as they were after the
# first 1,000 steps, neither its private memory nor that of the prefix's wineserver
# has grown, and it still stops on F1 and closes normally. It checks every 10,000
# steps, so a leak fails it long before the last step; a check that differs is taken
# again 3 s later, and fails only if it still differs.
# Under Wine a process's handles, waitable timers, events, threads and queued
# messages live in wineserver, not in the process: keyloom_driver counts the handles
# from the system's handle list (which wineserver answers), and wineserver's own
# memory shows what piles up there. Wine gives neither USER/GDI counts nor private
# bytes of a process: the windows the process owns stand in for USER objects, and
# memory is read from Linux: the private dirty pages of a process.
# Ends with one "soak figures:" line (ticks, time, memory and objects, first -> last).
# usage: soak.sh BUILD_DIR [TICKS]
set -euo pipefail
build=$(realpath "$1")
ticks=${2:-100000}
first_ticks=1000
check_every=10000
interlude_ticks=500
sequence="12 3"
click_ms=10
skip_ms=10
# Each pass of the sequence is four steps, three of them keys.
keys_of() { echo $(($1 * 3 / 4)); }
# Pages Wine's allocator may take on at any point; a leak of even a few bytes per
# tick grows far past this over the run.
memory_slack_kib=256
# wineserver's heap serves every process of the prefix: the game, the desktop, each
# keyloom_driver run. Without a leak it grew by 4 to 8 KiB over whole runs (8 KiB over
# 100,000 ticks). A leaked event costs it about 125 bytes and a message queued and
# never read about 100, so one of either per tick passes this within 3,000 ticks,
# before the first check, and would reach some 10 MiB by the last tick.
server_slack_kib=256
# A sample that differs is taken again after this long before it fails the run.
resample_after_s=3
scripts=$(realpath "$(dirname "$0")/../../scripts")
source "$scripts/wine-lib.sh"
prefix=$build/wineprefix
out=$build/soak
mkdir -p "$out"
keys=$out/game.keys
other_keys=$out/other-game.keys
rm -f "$keys" "$other_keys"

run() { "$scripts/wine-run" "$prefix" "$@"; }
# Windows programs end their lines with CR LF.
driver() { run "$build/tests/support/keyloom_driver.exe" "$@" | tr -d '\r'; }
# Keyloom's key-downs in the games' records (WM_KEYDOWN is 256; Keyloom sends lParam 0).
keys_sent() { cat "$keys" "$other_keys" 2>/dev/null | awk '$1 == 256 && $3 == 0 { n++ } END { print n + 0 }'; }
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

# Sets sampled_keys, objects ("user N gdi N windows N handles N"), handle_types
# ("Event N, File N, ..." where the system lists handles), private and
# server_private (KiB).
take_sample() {
  local answer
  answer=$(driver objects)
  objects=${answer%%$'\n'*}
  handle_types=$(sed -n 's/^handle types: //p' <<<"$answer")
  private=$(private_kib "$pid")
  server_private=$(private_kib "$server_pid")
  sampled_keys=$(keys_sent)
}

# The handle types whose counts differ between two "Type N, Type N" lists.
handle_type_changes() {
  awk -v first="$1" -v last="$2" 'BEGIN {
    n = split(first, items, ", "); for (i = 1; i <= n; i++) { split(items[i], f, " "); was[f[1]] = f[2]; seen[f[1]] = 1 }
    n = split(last, items, ", "); for (i = 1; i <= n; i++) { split(items[i], f, " "); now[f[1]] = f[2]; seen[f[1]] = 1 }
    for (t in seen) if (was[t] + 0 != now[t] + 0) { printf "%s%s %d -> %d", sep, t, was[t], now[t]; sep = ", " }
  }'
}

# What grew or changed since the first sample, one item a line; nothing when all held.
problems() {
  [[ $objects == "$first_objects" ]] ||
    echo "objects changed: '$first_objects' -> '$objects' (handles by type: $(handle_type_changes "$first_types" "$handle_types"))"
  (( private - first_private <= memory_slack_kib )) ||
    echo "private memory grew by $((private - first_private)) KiB (at most $memory_slack_kib)"
  (( server_private - first_server_private <= server_slack_kib )) ||
    echo "wineserver memory grew by $((server_private - first_server_private)) KiB (at most $server_slack_kib)"
}

figures() {
  echo "soak figures: keys $first_sampled_keys -> $sampled_keys in $(($(date +%s) - started)) s;" \
    "private dirty $first_private -> $private KiB; wineserver private dirty $first_server_private -> $server_private KiB;" \
    "objects $first_objects -> $objects"
}

# F1 stops the cycle: no key comes after it.
expect_stopped() {
  sleep 1
  local stopped_at
  stopped_at=$(keys_sent)
  sleep 1
  [[ $(keys_sent) == "$stopped_at" ]] || fail "keys still came after F1 $1"
}

# What a player does beside the running cycle, once: refresh the window list, hide
# Keyloom to the tray and bring it back, stop the cycle and start it again.
player_interlude() {
  driver refresh >/dev/null || fail "the list was not refreshed"
  driver hide >/dev/null || fail "Keyloom did not go to the tray"
  driver restore >/dev/null || fail "Keyloom did not come back from the tray"
  driver press-hotkey
  expect_stopped "in the run"
  local restart_keys
  restart_keys=$(keys_sent)
  driver press-hotkey
  await_keys $((restart_keys + 30)) 30
}

# Before each check: the cycle stopped and started three times, and the second game
# picked and then the first again; keys must come after each.
player_churn() {
  local round churn_keys
  for round in 1 2 3; do
    driver press-hotkey
    sleep 0.3
    churn_keys=$(keys_sent)
    driver press-hotkey
    await_keys $((churn_keys + 10)) 30
  done
  for entry in 1 0; do
    driver pick "$entry" >/dev/null || fail "entry $entry of the list was not picked"
    churn_keys=$(keys_sent)
    await_keys $((churn_keys + 10)) 30
  done
}

cleanup() {
  driver close TForm1 >/dev/null 2>&1 || true
  driver close KeyloomRecordingWindow >/dev/null 2>&1 || true
  driver close KeyloomRecordingWindow >/dev/null 2>&1 || true
}
trap cleanup EXIT

run "$build/tests/support/stand_in_game.exe" "$(windows_path "$other_keys")" &
run "$build/tests/support/stand_in_game.exe" "$(windows_path "$keys")" &
run "$build/app/Keyloom.exe" &
pid=$(wine_process_pid "$prefix" Keyloom.exe)
server_pid=$(wineserver_pid "$prefix")
driver setup "$sequence" "$click_ms" "$skip_ms"
driver press-hotkey
started=$(date +%s)

await_keys "$(keys_of "$interlude_ticks")" 60
player_interlude
await_keys "$(keys_of "$first_ticks")" 60
take_sample
first_sampled_keys=$sampled_keys first_objects=$objects first_types=$handle_types
first_private=$private first_server_private=$server_private
echo "after $sampled_keys keys: $objects; $handle_types; private dirty $private KiB; wineserver $server_private KiB"

previous=$(keys_of "$first_ticks")
for checkpoint in $(seq $((first_ticks + check_every)) "$check_every" $((ticks - 1))) "$ticks"; do
  player_churn
  checkpoint_keys=$(keys_of "$checkpoint")
  # Half as long again as the steps take at 10 ms each, and two minutes.
  await_keys "$checkpoint_keys" $(((checkpoint_keys - previous) * 4 / 3 * click_ms * 3 / 2000 + 120))
  previous=$checkpoint_keys
  take_sample
  echo "after $sampled_keys keys ($(($(date +%s) - started)) s): $objects; $handle_types;" \
    "private dirty $private KiB; wineserver $server_private KiB"
  found=$(problems)
  if [[ -n $found ]]; then
    # A handle a system call holds for a moment (Wine's own, inside a call the cycle
    # makes) can be caught by a sample; a leak is still there a moment later.
    echo "after $sampled_keys keys: ${found//$'\n'/; }; sampling again"
    sleep "$resample_after_s"
    take_sample
    echo "after $sampled_keys keys: $objects; $handle_types; private dirty $private KiB; wineserver $server_private KiB"
    found=$(problems)
    [[ -z $found ]] || { figures; fail "after $sampled_keys keys: ${found//$'\n'/; }"; }
  fi
done
figures

driver press-hotkey
expect_stopped "at the end"
driver close TForm1 >/dev/null || fail "Keyloom did not close normally"
echo "soak: passed: $ticks steps of \"$sequence\" at $click_ms ms; objects, private memory and wineserver memory held"
