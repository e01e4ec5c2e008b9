#!/usr/bin/env bash
# usage: reproduce.sh SOURCE_DIR GENERATOR TOOLCHAIN BUILD_TYPE BUILT.exe REPRODUCED.exe
# Builds Keyloom.exe once more, as a clean build of a copy of SOURCE_DIR in a new
# temporary folder (other source and build paths, another time, another time zone
# and locale), and compares its SHA-256 with that of BUILT.exe, the program of the
# build under test. TOOLCHAIN is relative to SOURCE_DIR. The second program is
# kept as REPRODUCED.exe.
set -euo pipefail
source_dir=$1 generator=$2 toolchain=$3 build_type=$4 built=$5 reproduced=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/keyloom-reproduce.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/sources
mkdir -p "$copy"
# The files of the working tree as the build under test saw them: in a git
# checkout every file git does not ignore, committed or not.
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && xargs -0 tar -cf - --no-recursion --ignore-failed-read) | tar -C "$copy" -xf -
else
  tar -C "$source_dir" --exclude=./build --exclude=./dist -cf - . | tar -C "$copy" -xf -
fi

build=$work/build
export TZ=Pacific/Kiritimati LC_ALL=C
cmake -S "$copy" -B "$build" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$copy/$toolchain" \
  -DCMAKE_BUILD_TYPE="$build_type" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$build" --parallel 2 --target Keyloom >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; exit 1; }
mkdir -p "$(dirname "$reproduced")"
cp "$build/app/Keyloom.exe" "$reproduced"

first=$(sha256sum <"$built" | cut -d' ' -f1)
second=$(sha256sum <"$reproduced" | cut -d' ' -f1)
echo "$first  $built"
echo "$second  $reproduced (built in $build)"
if [[ $first != "$second" ]]; then
  echo "FAIL: the two builds differ; first differing bytes (offset, octal values):"
  cmp -l "$built" "$reproduced" | head -n 10 || true
  exit 1
fi
echo "the same bytes"
