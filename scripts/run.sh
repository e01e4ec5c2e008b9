#!/usr/bin/env bash
# Installs what is missing, builds, and starts Keyloom under Wine, beside a stand-in
# game window titled "World of Warcraft" to try it on. With a display it runs until
# Keyloom is closed. With none it runs on a virtual one, leaves a screenshot in
# build/screenshot.png and closes the program again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/wine-lib.sh

# The shipped program is 32-bit; hosts that cannot run 32-bit code run the same
# sources built for 64-bit Windows.
preset=win64
host_runs_32bit && preset=win32
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" >/dev/null
build=$PWD/build/$preset
prefix=$build/wineprefix
wine_prepare_prefix "$prefix"
headless=false
if [[ -z ${DISPLAY:-} ]]; then
  headless=true
  DISPLAY=$(prefix_display "$prefix")
  export DISPLAY
  trap 'wine_stop "$prefix"' EXIT
fi

record=$(mktemp --suffix=.keys)
scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "Z:${record//\//\\}" &
sleep 1
scripts/wine-run "$prefix" "$build/app/Keyloom.exe" &
keyloom=$!
if $headless; then
  sleep 5
  import -window root build/screenshot.png
  echo "screenshot: build/screenshot.png"
  WINEPREFIX=$prefix "$wine_dir/wineserver" -k
fi
wait "$keyloom" || true
rm -f "$record"
