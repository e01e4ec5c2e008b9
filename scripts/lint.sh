#!/usr/bin/env bash
# The habits the test command keeps: every C++ file as clang-format leaves it, and
# clang-tidy clean (.clang-tidy) on the native build and on every Windows source (the
# program's, its tests' and the benchmarks'), which clang parses as a mingw-w64 build.
# Needs the native and win64 presets configured (their compile_commands.json); the
# win64 one lists the tests' sources also when it builds them only on demand.
# usage: scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."

echo "lint: clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "lint: clang-tidy, native"
run-clang-tidy -p build/native -quiet "$PWD/(cycle|tests/cycle)/" >build/lint-native.log 2>&1 ||
  { grep -E "warning:|error:" build/lint-native.log; exit 1; }

# clang takes the mingw-w64 compiler's C++ library; the Windows headers it finds by
# the target. tests/cycle is the native run's.
echo "lint: clang-tidy, win64"
cxx=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++
run-clang-tidy -p build/win64 -quiet -extra-arg=--target=x86_64-w64-mingw32 -extra-arg="-isystem$cxx" \
  -extra-arg="-isystem$cxx/x86_64-w64-mingw32" -extra-arg="-isystem$cxx/backward" \
  "$PWD/(desktop|ui|app|bench|tests/(app|desktop|e2e|support|ui))/" >build/lint-win64.log 2>&1 ||
  { grep -E "warning:|error:" build/lint-win64.log; exit 1; }
echo "lint: clean"
