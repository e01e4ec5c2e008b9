#!/usr/bin/env bash
# `scripts/run.sh --prefix DIR`: Keyloom joins the Wine prefix of a player's game.
#
# Accepted: a plain prefix made for this test, with a stand-in game running in it as
# a player's game would. run.sh, given no DISPLAY, must start Keyloom.exe in that
# prefix under the game's own wineserver, leave a screenshot that shows a window,
# and close Keyloom only: the game and its wineserver keep running, and nothing is
# added beside the prefix nor a virtual desktop set in it.
#
# Refused (the table below): bad options, a folder that is no prefix, a prefix that
# another Wine serves or last set up. Each must give its message on stderr and a
# non-zero status before anything is built (a stand-in cmake notes any call), leave
# the folder byte for byte as it was and start no wineserver for it.
# usage: player_prefix.sh BUILD_DIR (run.sh starts that build's programs)
set -euo pipefail
build=$(realpath "$1")
repo=$(realpath "$(dirname "$0")/../..")
source "$repo/scripts/wine-lib.sh"
export KEYLOOM_PRESET=$(basename "$build")
work=$build/player-prefix-test
# The prefix is kept between runs (making it takes about 15 s), in a folder of its
# own, where anything run.sh adds beside it shows.
prefix=$work/player/prefix
cases=$work/cases
failures=0

check() {  # DESCRIPTION COMMAND...: counts a failure unless COMMAND succeeds
  local what=$1
  shift
  "$@" || { echo "FAILED: $what"; failures=$((failures + 1)); }
}

is_alive() { kill -0 "$1" 2>/dev/null; }

# Ends every program of the test's prefix; Wine writes the registry out as its
# server ends.
stop_player_prefix() {
  WINEPREFIX=$prefix "$wine_dir/wineserver" -k 2>/dev/null || true
  WINEPREFIX=$prefix "$wine_dir/wineserver" -w 2>/dev/null || true
}

make_player_prefix() {
  [[ -f $prefix/system.reg ]] && return
  mkdir -p "$(dirname "$prefix")"
  rm -rf "$prefix.new"
  # A plain prefix as players have them: no virtual desktop nor other settings.
  WINEARCH=win64 WINEDLLOVERRIDES="mscoree=;mshtml=" wine_in_prefix "$prefix.new" wineboot -i
  WINEPREFIX=$prefix.new "$wine_dir/wineserver" -w
  mv "$prefix.new" "$prefix"
}

# Waits up to 20 s for the wineserver of PREFIX and prints its pid.
await_server() {
  local pids
  for _ in $(seq 200); do
    pids=$(wine_server_pids "$1")
    [[ -n $pids ]] && { echo "$pids"; return; }
    sleep 0.1
  done
  echo "no wineserver came up for $1" >&2
  return 1
}

# Prints the pid of the Keyloom.exe that run.sh (pid RUN) starts in the prefix, or
# nothing when run.sh ends first.
await_keyloom() {
  local run=$1 pid
  while is_alive "$run"; do
    pid=$(wine_process_pid "$prefix" Keyloom.exe 2>/dev/null) && { echo "$pid"; return; }
  done
}

screenshot_shows_a_window() {
  local shot=$repo/build/screenshot.png
  # An empty virtual display is one colour.
  [[ $shot -nt $work/started && $(identify -format %k "$shot") -gt 1 ]]
}

has_no_virtual_desktop() {
  ! grep -A3 -F '[Software\\Wine\\Explorer]' "$prefix/user.reg" | grep -q '^"Desktop"='
}

# Fixtures: each makes the folder DIR one case runs on.
none() { :; }
fake_prefix() {  # DIR [STAMP]: a prefix this machine's Wine would leave alone
  mkdir -p "$1/drive_c"
  echo "WINE REGISTRY Version 2" >"$1/system.reg"
  echo "WINE REGISTRY Version 2" >"$1/user.reg"
  echo "${2:-$(wine_update_stamp)}" >"$1/.update-timestamp"
}
no_system_reg() { fake_prefix "$1"; rm "$1/system.reg"; }
stamped_by_other_version() { fake_prefix "$1" 1234567890; }
never_stamped() { fake_prefix "$1"; rm "$1/.update-timestamp"; }
served_by_other_wine() {
  fake_prefix "$1"
  # Upstream Wine's server stays in /tmp/.wine-<uid>/server-<dev>-<inode>, which it
  # wants private; here a program that is no wineserver of ours stays there.
  local device inode
  read -r device inode < <(stat -c '%d %i' "$1")
  fake_server_dir=/tmp/.wine-$(id -u)/$(printf 'server-%x-%x' "$device" "$inode")
  (umask 077 && mkdir -p "$fake_server_dir")
  (cd "$fake_server_dir" && exec sleep 600) &
  fake_server=$!
  until [[ $(readlink "/proc/$fake_server/cwd") == "$fake_server_dir" ]]; do sleep 0.05; done
}
end_fake_server() {
  [[ -n $fake_server ]] || return 0
  kill "$fake_server" 2>/dev/null || true
  wait "$fake_server" 2>/dev/null || true
  rmdir "$fake_server_dir" "$(dirname "$fake_server_dir")" 2>/dev/null || true
  fake_server=
}

# Every entry of DIR with its type, size, mode, mtime and link target, and the
# content of every file; "absent" when there is no DIR.
snapshot() {
  [[ -e $1 ]] || { echo absent; return; }
  (cd "$1" && find . -printf '%p %y %s %m %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}

fake_server=
cleanup() {
  end_fake_server
  stop_player_prefix
  display_stop "$work/game"
}
trap cleanup EXIT

# ---- accepted: a player's prefix with the game running ---------------------------

mkdir -p "$work"
make_player_prefix
DISPLAY=$(prefix_display "$work/game") \
  wine_in_prefix "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$work/game.keys")" &
game=$(wine_process_pid "$prefix" stand_in_game.exe)
server=$(await_server "$prefix")
beside=$(ls -A "$(dirname "$prefix")")
touch "$work/started"
env -u DISPLAY bash "$repo/scripts/run.sh" --prefix "$prefix" >"$work/run.log" 2>&1 &
run=$!
keyloom=$(await_keyloom "$run")
status=0
wait "$run" || status=$?

check "run.sh --prefix ended with $status: $(cat "$work/run.log")" test "$status" = 0
check "no Keyloom.exe ran with WINEPREFIX=$prefix" test -n "$keyloom"
check "the screenshot shows no window" screenshot_shows_a_window
check "Keyloom.exe still runs after run.sh ended" test ! -e "/proc/${keyloom:-0}"
check "run.sh ended the player's game" is_alive "$game"
check "the prefix's wineserver changed: $server -> $(wine_server_pids "$prefix")" \
  test "$(wine_server_pids "$prefix")" = "$server"
check "run.sh added files beside the prefix: $(ls -A "$(dirname "$prefix")")" \
  test "$(ls -A "$(dirname "$prefix")")" = "$beside"
stop_player_prefix
check "run.sh set a virtual desktop in the prefix" has_no_virtual_desktop

# ---- refused: each case's folder must stay as it was -----------------------------

# name | fixture | run.sh arguments (FOLDER: the case's folder) | stderr must match (ERE)
refused=(
  "an unknown option|fake_prefix|--prefix FOLDER --frobnicate|unknown option '--frobnicate'"
  "--prefix without a folder|none|--prefix|--prefix needs the folder of a Wine prefix"
  "a missing folder|none|--prefix FOLDER|FOLDER: no such folder"
  "a folder that is no prefix|no_system_reg|--prefix FOLDER|FOLDER is no Wine prefix: a prefix holds system.reg, user.reg and drive_c"
  "a prefix another Wine serves|served_by_other_wine|--prefix FOLDER|FOLDER is served by another Wine: its wineserver \(pid [0-9]+\) is [^ ]*/sleep.*WINEPREFIX=FOLDER /path/to/the/games/wine Keyloom.exe"
  "a prefix another Wine version set up|stamped_by_other_version|--prefix FOLDER|FOLDER was last set up by another Wine version: its .update-timestamp is '1234567890'.*WINEPREFIX=FOLDER /path"
  "a prefix no Wine stamped|never_stamped|--prefix FOLDER|FOLDER was last set up by another Wine version: its .update-timestamp is 'missing'.*WINEPREFIX=FOLDER /path"
)

rm -rf "$cases"
mkdir -p "$cases/bin"
printf '#!/bin/sh\ntouch "%s/cmake-ran"\nexit 1\n' "$cases" >"$cases/bin/cmake"
chmod +x "$cases/bin/cmake"
number=0
for row in "${refused[@]}"; do
  IFS='|' read -r name fixture arguments pattern <<<"$row"
  number=$((number + 1))
  folder=$cases/$number
  "$fixture" "$folder"
  args=()
  for word in $arguments; do args+=("${word//FOLDER/$folder}"); done
  before=$(snapshot "$folder")
  rm -f "$cases/cmake-ran"
  status=0
  env -u DISPLAY PATH="$cases/bin:$PATH" bash "$repo/scripts/run.sh" "${args[@]}" \
    >"$cases/$number.out" 2>"$cases/$number.err" || status=$?
  stderr=$(tr '\n' ' ' <"$cases/$number.err")
  stderr=${stderr//"$folder"/FOLDER}

  check "$name: status 0" test "$status" != 0
  check "$name: stderr does not match '$pattern': $stderr" \
    grep -qE -- "$pattern" <<<"$stderr"
  check "$name: the folder changed" test "$(snapshot "$folder")" = "$before"
  check "$name: run.sh began to build" test ! -e "$cases/cmake-ran"
  check "$name: a wineserver was started for the folder" \
    test -z "$(wine_server_pids "$folder" | grep -vx "${fake_server:-none}")"
  end_fake_server
done

((failures == 0)) || { echo "player_prefix: $failures checks FAILED"; exit 1; }
echo "player_prefix: passed: Keyloom ran in the game's prefix; ${#refused[@]} kinds of bad input refused"
