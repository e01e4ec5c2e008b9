#!/usr/bin/env bash
# usage: bash scripts/run.sh [--prefix DIR]
# Installs what is missing, builds, and starts Keyloom under Wine.
#
# Without --prefix it runs in the build folder's own prefix, beside a stand-in game
# window titled "World of Warcraft" to try it on.
#
# With --prefix DIR it runs as a plain program of the player's existing Wine prefix
# DIR, beside the game: window messages reach only windows of the same Wine server,
# so Keyloom must run in the game's prefix and under the same Wine. The prefix's
# settings are left as they are. A folder that is no prefix, or a prefix that
# another Wine serves or last set up, is refused before Keyloom is built and before
# anything runs in it.
#
# With a display it runs until Keyloom is closed. With none it runs on a virtual
# one, leaves a screenshot in build/screenshot.png and closes Keyloom again (with
# --prefix only Keyloom: the player's other programs keep running).
set -euo pipefail

usage() { echo "usage: bash scripts/run.sh [--prefix WINE_PREFIX_FOLDER]"; }
# Prints the message (one line per argument) on stderr and exits with 1.
fail() {
  echo "run.sh: $1" >&2
  shift
  (($# == 0)) || printf '%s\n' "$@" >&2
  exit 1
}
usage_error() { echo "run.sh: $1" >&2; usage >&2; exit 2; }

player_prefix=
while (($# > 0)); do
  case $1 in
    --prefix)
      [[ -n ${2:-} ]] || usage_error "--prefix needs the folder of a Wine prefix"
      player_prefix=$2
      shift 2
      ;;
    --prefix=*)
      player_prefix=${1#--prefix=}
      [[ -n $player_prefix ]] || usage_error "--prefix needs the folder of a Wine prefix"
      shift
      ;;
    -h | --help) usage; exit 0 ;;
    *) usage_error "unknown option '$1'" ;;
  esac
done
# Wine takes WINEPREFIX only as an absolute path; resolve it before leaving the
# caller's folder.
[[ -z $player_prefix ]] || player_prefix=$(realpath -m -- "$player_prefix")

check_is_prefix() {
  local dir=$1
  [[ -d $dir ]] || fail "$dir: no such folder."
  [[ -f $dir/system.reg && -f $dir/user.reg && -d $dir/drive_c ]] ||
    fail "$dir is no Wine prefix: a prefix holds system.reg, user.reg and drive_c." \
      "Give the folder that WINEPREFIX names when the game runs (~/.wine unless the game's launcher made one of its own)."
}

# Running this machine's Wine in DIR must neither start a second wineserver beside
# another Wine's nor set the prefix up again for this Wine's version.
check_same_wine() {
  local dir=$1 pid stamp
  for pid in $(wine_server_pids "$dir"); do
    is_our_wineserver "$pid" ||
      refuse_other_wine "$dir" "$dir is served by another Wine: its wineserver (pid $pid) is" \
        "$(readlink "/proc/$pid/exe" 2>/dev/null || echo "an unknown program"), not this machine's $wine_dir."
  done
  if ! prefix_is_up_to_date "$dir"; then
    stamp=$(head -c 20 "$dir/.update-timestamp" 2>/dev/null | tr -d '\n') || true
    refuse_other_wine "$dir" "$dir was last set up by another Wine version: its .update-timestamp is" \
      "'${stamp:-missing}', this machine's Wine writes '$(wine_update_stamp)' and would set the prefix" \
      "up again, rewriting it."
  fi
}

# Refuses DIR, which belongs to another Wine, for the REASON given in the other
# arguments, and says what to do instead.
refuse_other_wine() {
  local dir=$1
  shift
  fail "$*" \
    "Programs of two Wine servers never see each other's windows. Start Keyloom.exe with the Wine" \
    "that runs the game instead, in the same prefix:" \
    "  WINEPREFIX=$(printf %q "$dir") /path/to/the/games/wine Keyloom.exe" \
    "(cmake --preset win32 && cmake --build --preset win32 builds it as build/win32/app/Keyloom.exe)."
}

# Keyloom beside the stand-in game, in the build folder's own prefix.
run_beside_stand_in_game() {
  build_for_wine "$(shipped_preset)"
  $headless && trap 'wine_stop "$prefix"' EXIT

  record=$(mktemp --suffix=.keys)
  scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$record")" &
  sleep 1
  scripts/wine-run "$prefix" "$build/app/Keyloom.exe" &
  keyloom=$!
  if $headless; then
    sleep 5
    take_screenshot
    WINEPREFIX=$prefix "$wine_dir/wineserver" -k
  fi
  wait "$keyloom" || true
  rm -f "$record"
}

# Keyloom as a plain program of the player's prefix: no wine-run, which would make
# the prefix or set its desktop, and no display of the prefix's own.
run_in_player_prefix() {
  build_windows_programs "$(shipped_preset)"
  local headless=false exe=$build/app/Keyloom.exe loader
  if [[ -z ${DISPLAY:-} ]]; then
    headless=true
    player_display=$build/player-prefix-display
    DISPLAY=$(prefix_display "$player_display")
    export DISPLAY
    trap 'display_stop "$player_display"' EXIT
  fi
  loader=$(wine_loader_for "$exe")
  WINEPREFIX=$player_prefix WINELOADER=$loader "$loader" "$exe" &
  keyloom=$!
  if $headless; then
    await_window_of "$keyloom" || fail "Keyloom.exe ended by itself before it was closed."
    sleep 1  # for it to paint
    take_screenshot
    # The Linux process started here runs Keyloom.exe itself (Wine's loader stays in
    # it), so ending it closes Keyloom and nothing else of the player's Wine.
    kill "$keyloom"
  fi
  wait "$keyloom" || true
}

# Waits up to 60 s until process PID shows a window; fails when it ends first.
# Wine marks each top-level window's X window with its process's pid
# (_NET_WM_PID); inside a virtual desktop set for the prefix no window has one of
# its own, and the wait runs out.
await_window_of() {
  local pid=$1
  for _ in $(seq 120); do
    is_running "$pid" || return 1
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
}

# True while PID runs: it has neither ended nor ended and waits to be reaped.
is_running() {
  local state
  state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]
}

take_screenshot() {
  import -window root build/screenshot.png
  echo "screenshot: build/screenshot.png"
}

[[ -z $player_prefix ]] || check_is_prefix "$player_prefix"
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/wine-lib.sh
if [[ -n $player_prefix ]]; then
  check_same_wine "$player_prefix"
  run_in_player_prefix
else
  run_beside_stand_in_game
fi
