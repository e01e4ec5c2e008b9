#!/usr/bin/env bash
# Makes the release package of the shipped 32-bit program:
# dist/Keyloom-<version>-win32.zip with Keyloom.exe, the player's guide README.txt
# and SHA256SUMS. The program is built afresh in build/release-win32 with the
# win32 preset; the same commit gives the same Keyloom.exe on every machine (the
# reproducible_build test shows it). The version is app/version.h's.
# usage: bash scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build/release-win32
rm -rf "$build"
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" --parallel 2 --target release_files >/dev/null
cpack --config "$build/CPackConfig.cmake" -B dist >/dev/null
rm -rf dist/_CPack_Packages

package=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake").zip
echo "dist/$package"
(cd dist && sha256sum "$package")
