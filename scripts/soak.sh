#!/usr/bin/env bash
# Runs the soak test (tests/e2e/soak.sh: 100,000 ticks at 10 ms, about 17 minutes)
# against the build the Wine suite runs from: the shipped 32-bit one where this host
# runs 32-bit code itself, the 64-bit one elsewhere. .ci/run runs it after the test
# command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/wine-lib.sh
build_for_wine
trap 'wine_stop "$prefix"' EXIT
ctest --test-dir "$build" --label-regex '^soak$' --output-on-failure
