#!/usr/bin/env bash
# Installs what is missing, builds every preset, runs every test and ends with
# one summary line: "Total: N passed, N failed, N skipped".
# KEYLOOM_SKIP_SOAK=1 skips the soak test (about 17 minutes); CI runs it.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
source scripts/wine-lib.sh

passed=0 failed=0 skipped=0
prefixes=()
trap 'for p in "${prefixes[@]}"; do wine_stop "$p"; done' EXIT

count_tests() {  # ctest arguments -> number of tests they select
  ctest "$@" -N 2>/dev/null | sed -n 's/^Total Tests: //p'
}

# usage: run_preset CONFIGURE_PRESET TEST_PRESET
run_preset() {
  local configure=$1 test=$2 log
  echo "== $configure: build"
  if ! cmake --preset "$configure" >"build/$configure.configure.log" 2>&1 ||
     ! cmake --build --preset "$configure" >"build/$configure.build.log" 2>&1; then
    tail -n 30 "build/$configure.configure.log" "build/$configure.build.log" 2>/dev/null
    echo "== $configure: build FAILED"
    failed=$((failed + 1))
    return
  fi
  prefixes+=("$PWD/build/$configure/wineprefix")
  echo "== $configure: tests ($test)"
  log=$(ctest --preset "$test" 2>&1)
  echo "$log" | grep -vE '^\s*(Start|Test project|$)'
  local total failures skips
  total=$(echo "$log" | sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p')
  failures=$(echo "$log" | sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p')
  skips=$(echo "$log" | grep -c '(Skipped)$')
  if [[ -z $total ]]; then
    failed=$((failed + 1))
    return
  fi
  passed=$((passed + total - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
}

mkdir -p build
run_preset native native
if host_runs_32bit; then
  # The soak runs once, against the shipped 32-bit build.
  KEYLOOM_SKIP_SOAK=1 run_preset win64 win64
  run_preset win32 win32
else
  run_preset win64 win64
  run_preset win32 win32-no-wine
  not_run=$(cd build/win32 2>/dev/null && count_tests -L wine)
  skipped=$((skipped + ${not_run:-0}))
  echo "== win32: $not_run Wine tests not run: this host cannot execute 32-bit x86 code; the win64 build ran them"
fi

echo "Total: $passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
