#!/usr/bin/env bash
# Installs what is missing, builds every preset, runs every test but the soak, checks
# the formatting and the static analysis (scripts/lint.sh) and ends with one summary
# line: "Total: N passed, N failed, N skipped; not run: ...", counting GoogleTest
# programs by their cases and the lint as one. The soak (about 17 minutes) runs with
# scripts/soak.sh; .ci/run runs it after this.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
source scripts/wine-lib.sh

passed=0 failed=0 skipped=0
not_run=("the soak (bash scripts/soak.sh)")
prefixes=()
trap 'for p in "${prefixes[@]}"; do wine_stop "$p"; done' EXIT

# usage: build_preset PRESET [CMAKE_ARGS...]; false when it does not build
build_preset() {
  local preset=$1
  shift
  echo "== $preset: build"
  if cmake --preset "$preset" "$@" >"build/$preset.configure.log" 2>&1 &&
     cmake --build --preset "$preset" >"build/$preset.build.log" 2>&1; then
    prefixes+=("$PWD/build/$preset/wineprefix")
    return 0
  fi
  tail -n 30 "build/$preset.configure.log" "build/$preset.build.log" 2>/dev/null
  echo "== $preset: build FAILED"
  failed=$((failed + 1))
  return 1
}

# usage: test_preset PRESET; adds the outcome of its tests to the counts
test_preset() {
  local preset=$1 log p f s
  echo "== $preset: tests"
  # A case's results come from this run's reports only.
  find "build/$preset/tests" -name '*.xml' -delete 2>/dev/null
  log=$(ctest --preset "$preset" --label-exclude soak 2>&1)
  echo "$log" | grep -vE '^\s*(Start|Test project|$)'
  if ! echo "$log" | grep -q 'tests failed out of'; then
    failed=$((failed + 1))
    return
  fi
  ctest --preset "$preset" --show-only=json-v1 >"build/$preset/tests.json"
  read -r p f s < <(echo "$log" | python3 scripts/count-results.py "build/$preset/tests" "build/$preset/tests.json")
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
}

# The Wine prefixes the Wine suite runs in (the test's own, and those with another dpi
# and another locale), made while the builds run rather than by the first test.
prepare_prefixes() {
  local prefix=$PWD/build/$1/wineprefix
  wine_prepare_prefix "$prefix"
  wine_prepare_prefix "$(prefix_variant "$prefix" 144 "")" 144
  LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine_prepare_prefix "$(prefix_variant "$prefix" "" ru_RU.UTF-8)"
}

mkdir -p build
mode=$(i386_mode)
[[ $mode == none ]] || prepare_prefixes "$(wine_build_preset)" >build/prefixes.log 2>&1 &
build_preset native && test_preset native
# The native tests again under the sanitizers: data races in the hand-off between the
# window's thread and the key thread; memory faults and undefined behaviour.
build_preset native-tsan && test_preset native-tsan
build_preset native-asan && test_preset native-asan
# The Wine suite runs once: from the 32-bit build, the shipped one, where this host
# runs 32-bit code itself; elsewhere from the 64-bit build, with the tests of the
# shipped program (those that start Keyloom.exe) run against the 32-bit build's
# programs, under emulation where the host has it. The other build is checked
# without running it.
win32_ok=false
if [[ $mode == native ]]; then
  build_preset win32 -DKEYLOOM_WINE_TESTS=ON && win32_ok=true
  win64_wine=OFF
else
  build_preset win32 -DKEYLOOM_WINE_TESTS=OFF && win32_ok=true
  win64_wine=ON
fi
if build_preset win64 -DKEYLOOM_WINE_TESTS=$win64_wine; then
  if [[ $mode == emulated ]] && $win32_ok; then
    KEYLOOM_SHIPPED_BUILD=$(windows_path "$PWD/build/win32") test_preset win64
  else
    test_preset win64
  fi
fi
$win32_ok && test_preset win32
# Formatting and static analysis, on the compile commands the builds left.
echo "== lint"
if bash scripts/lint.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
case $mode in
  native) not_run+=("the win64 build's Wine tests (the win32 build ran them)") ;;
  emulated) not_run+=("the win32 build's other Wine tests (32-bit code is emulated here; the win64 build ran them)") ;;
  none) not_run+=("every test of the win32 build under Wine (this host cannot run 32-bit code; the win64 build ran them)") ;;
esac

summary="Total: $passed passed, $failed failed, $skipped skipped; not run: ${not_run[0]}"
for what in "${not_run[@]:1}"; do summary+="; $what"; done
echo "$summary"
[[ $failed == 0 ]]
