#!/usr/bin/env bash
# Installs what is missing, builds, and starts Keyloom under Wine. With no display
# set it runs on a virtual one and leaves a screenshot in build/screenshot.png.
#
# Until the main window exists this starts what there is: a stand-in game window
# and the key cycle pressing "12 3" into it for a few seconds.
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
game=$!
scripts/wine-run "$prefix" "$build/bench/cycle_bench.exe" steady "12 3" 50 120 40 &
bench=$!
if $headless; then
  sleep 4
  import -window root build/screenshot.png
  echo "screenshot: build/screenshot.png"
fi
wait "$bench" "$game"
echo "the stand-in game received $(grep -c '^256 ' "$record") key-downs (WM_KEYDOWN)"
rm -f "$record"
