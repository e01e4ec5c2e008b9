#!/usr/bin/env bash
# Installs what is missing, builds, and starts Keyloom under Wine, beside a stand-in
# game window titled "World of Warcraft" to try it on. With a display it runs until
# Keyloom is closed. With none it runs on a virtual one, leaves a screenshot in
# build/screenshot.png and closes the program again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/wine-lib.sh

build_for_wine
$headless && trap 'wine_stop "$prefix"' EXIT

record=$(mktemp --suffix=.keys)
scripts/wine-run "$prefix" "$build/tests/support/stand_in_game.exe" "$(windows_path "$record")" &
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
