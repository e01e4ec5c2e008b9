#!/usr/bin/env bash
# Installs what is missing, builds every preset, runs every test but the soak, checks
# the formatting and the static analysis (scripts/lint.sh) and ends with one summary
# line: "Total: N passed, N failed, N skipped; not run: ...", counting GoogleTest
# programs by their cases and the lint as one. The soak (about 17 minutes) runs with
# scripts/soak.sh; .ci/run runs it after this.
#
# Two lanes run side by side, each printing its steps as they start; their full
# reports follow at the end.
# - The Windows lane builds the preset the Wine suite runs from and runs the Wine
#   tests, one after another: they mostly wait on the clock and on real input.
# - The native lane builds and checks everything else, at the lowest priority, so
#   that a Wine test that wakes up gets the CPU at once.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-lib.sh

mode=$(i386_mode)
wine_preset=$(wine_build_preset)
if [[ $wine_preset == win32 ]]; then other_preset=win64; else other_preset=win32; fi

passed=0 failed=0 skipped=0

# Progress goes to descriptor 3, the test command's own output, while each lane's
# report goes to its file. Commands that may leave a process running (Wine's server,
# a virtual display) get the descriptor closed, so that nothing holds the output open.
say() { printf '== %s (at %d:%02d)\n' "$*" $(((SECONDS + elapsed_before) / 60)) $(((SECONDS + elapsed_before) % 60)) >&3; }

# usage: build_preset PRESET [CMAKE_ARGS...]; false when it does not build. Leaves
# build/PRESET.built or build/PRESET.failed for the other lane to wait on.
build_preset() {
  local preset=$1
  shift
  say "$preset: build"
  if cmake --preset "$preset" "$@" >"build/$preset.configure.log" 2>&1 3>&- &&
     cmake --build --preset "$preset" >"build/$preset.build.log" 2>&1 3>&-; then
    touch "build/$preset.built"
    return 0
  fi
  tail -n 30 "build/$preset.configure.log" "build/$preset.build.log" 2>/dev/null
  echo "== $preset: build FAILED"
  failed=$((failed + 1))
  touch "build/$preset.failed"
  return 1
}

# usage: await_built PRESET; false when the other lane failed to build it or ended
# without a word.
await_built() {
  until [[ -e build/$1.built || -e build/$1.failed ]]; do
    [[ -e build/native-lane.ended ]] && break
    sleep 2
  done
  [[ -e build/$1.built ]]
}

# usage: test_preset PRESET [shipped|unshipped]; adds the outcome of its tests to the
# counts. "shipped" runs only the tests that start the shipped program, "unshipped"
# only the others; neither runs the soak. The shipped program's tests drive it with
# real input and time its keys while the other lane builds beside them: one that
# fails runs once more, its first run's output stays in the report, and the summary
# names it.
test_preset() {
  local preset=$1 part=${2:-} log p f s
  local select=(--label-exclude soak)
  case $part in
    shipped) select=(--label-regex shipped --label-exclude soak --repeat until-pass:2) ;;
    unshipped) select=(--label-exclude 'soak|shipped') ;;
  esac
  say "$preset: ${part:+$part }tests"
  # A case's results come from this run's reports only.
  find "build/$preset/tests" -name '*.xml' -delete 2>/dev/null
  log=$(ctest --preset "$preset" "${select[@]}" 2>&1 3>&-)
  echo "$log" | grep -vE '^\s*(Start|Test project|$)'
  if ! echo "$log" | grep -q 'tests failed out of'; then
    failed=$((failed + 1))
    return
  fi
  ctest --preset "$preset" --show-only=json-v1 >"build/$preset/tests.$part.json"
  read -r p f s < <(echo "$log" |
    python3 scripts/count-results.py "build/$preset/tests" "build/$preset/tests.$part.json" 2>>build/second-runs)
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
}

# The Wine prefixes the Wine suite runs in (the test's own, and those with another dpi
# and another locale), made while the build runs rather than by the first test.
prepare_prefixes() {
  local prefix=$PWD/build/$wine_preset/wineprefix
  wine_prepare_prefix "$prefix"
  wine_prepare_prefix "$(prefix_variant "$prefix" 144 "")" 144
  LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine_prepare_prefix "$(prefix_variant "$prefix" "" ru_RU.UTF-8)"
}

# The Wine suite runs once: from the 32-bit build, the shipped one, where this host
# runs 32-bit code itself; elsewhere from the 64-bit build, with the tests of the
# shipped program (those that start Keyloom.exe) run against the 32-bit build's
# programs, under emulation where the host has it. The other tests go first; the
# shipped program's then wait for the other lane's 32-bit build where they run it.
windows_lane() {
  trap 'wine_stop "$PWD/build/$wine_preset/wineprefix"' EXIT
  [[ $mode == none ]] || prepare_prefixes >build/prefixes.log 2>&1 3>&- &
  build_preset "$wine_preset" -DKEYLOOM_WINE_TESTS=ON || return
  wait
  test_preset "$wine_preset" unshipped
  if [[ $mode == emulated ]] && await_built win32; then
    KEYLOOM_SHIPPED_BUILD=$(windows_path "$PWD/build/win32") test_preset win64 shipped
  else
    test_preset "$wine_preset" shipped
  fi
}

# The other Windows build, checked without running it under Wine; the native core and
# its tests, also under the sanitizers (data races in the hand-off between the
# window's thread and the key thread; memory faults and undefined behaviour); then
# the lint, on the compile commands the builds left.
native_lane() {
  # SCHED_IDLE: any thread that wakes up takes the CPU from this lane at once, where
  # the lowest nice value would still let a compiler finish its time slice. On a
  # kernel that groups processes by session (autogroup), nice weighs only within the
  # session, so the lane, a session of its own, also lowers its group.
  echo 19 >/proc/self/autogroup 2>/dev/null
  renice -n 19 -p $$ >/dev/null
  chrt --idle --pid 0 $$ 2>/dev/null
  build_preset "$other_preset" -DKEYLOOM_WINE_TESTS=OFF && test_preset "$other_preset"
  local preset
  for preset in native native-tsan native-asan; do
    build_preset "$preset" && test_preset "$preset"
  done
  # The lint reads the win64 build's compile commands, whichever lane made it.
  await_built win64
  say "lint"
  if bash scripts/lint.sh 3>&-; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# usage: run_lane NAME; the lane's report in build/NAME.out, its counts in build/NAME.counts.
run_lane() {
  "$1_lane" >"build/$1.out" 2>&1
  echo "$passed $failed $skipped" >"build/$1.counts"
}

if [[ ${1:-} == --native-lane ]]; then
  elapsed_before=$2
  run_lane native
  touch build/native-lane.ended
  exit 0
fi

bash scripts/setup.sh || exit 1
mkdir -p build
rm -f build/*.built build/*.failed build/*.counts build/native-lane.ended build/second-runs
exec 3>&1
elapsed_before=0
setsid --wait bash scripts/test.sh --native-lane "$SECONDS" &
native_lane_pid=$!
trap 'kill -- -"$native_lane_pid" 2>/dev/null' EXIT
run_lane windows &
wait
trap - EXIT

for lane in windows native; do
  echo "======== the $lane lane"
  cat "build/$lane.out"
  read -r p f s <"build/$lane.counts" || { p=0 f=1 s=0; echo "== the $lane lane ended without its counts"; }
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
done

not_run=("the soak (bash scripts/soak.sh)")
case $mode in
  native) not_run+=("the win64 build's Wine tests (the win32 build ran them)") ;;
  emulated) not_run+=("the win32 build's other Wine tests (32-bit code is emulated here; the win64 build ran them)") ;;
  none) not_run+=("every test of the win32 build under Wine (this host cannot run 32-bit code; the win64 build ran them)") ;;
esac
summary="Total: $passed passed, $failed failed, $skipped skipped; not run: ${not_run[0]}"
for what in "${not_run[@]:1}"; do summary+="; $what"; done
second_runs=$(sed -n 's/^passed only on a second run: //p' build/second-runs 2>/dev/null | paste -sd, | sed 's/,/, /g')
[[ -z $second_runs ]] || summary+="; passed only on a second run: $second_runs"
echo "$summary"
[[ $failed == 0 ]]
