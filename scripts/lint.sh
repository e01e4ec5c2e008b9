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

# The builds' compile commands as clang-tidy reads them: only the C++ sources (Ninja
# also lists the resource compiler's), each read with its own includes rather than
# through GCC's precompiled header, which clang cannot load.
cxx_commands() {
  mkdir -p "build/lint/$1"
  python3 - "build/$1/compile_commands.json" "build/lint/$1/compile_commands.json" <<'PYTHON'
import json, re, shlex, sys
commands = [entry for entry in json.load(open(sys.argv[1])) if entry["file"].endswith(".cpp")]
for entry in commands:
    words = shlex.split(entry["command"])
    kept = []
    for word in words:
        if kept and kept[-1] == "-include" and re.search(r"cmake_pch\.hxx$", word):
            kept.pop()
        elif word != "-Winvalid-pch":
            kept.append(word)
    entry["command"] = shlex.join(kept)
json.dump(commands, open(sys.argv[2], "w"), indent=1)
PYTHON
}

cxx_commands native
cxx_commands win64

echo "lint: clang-tidy, native"
run-clang-tidy -p build/lint/native -quiet "$PWD/(cycle|tests/cycle)/" >build/lint-native.log 2>&1 ||
  { grep -E "warning:|error:" build/lint-native.log; exit 1; }

# clang takes the mingw-w64 compiler's C++ library; the Windows headers it finds by
# the target. tests/cycle is the native run's.
echo "lint: clang-tidy, win64"
cxx=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++
run-clang-tidy -p build/lint/win64 -quiet -extra-arg=--target=x86_64-w64-mingw32 -extra-arg="-isystem$cxx" \
  -extra-arg="-isystem$cxx/x86_64-w64-mingw32" -extra-arg="-isystem$cxx/backward" \
  "$PWD/(desktop|ui|app|bench|tests/(app|desktop|e2e|support|ui))/" >build/lint-win64.log 2>&1 ||
  { grep -E "warning:|error:" build/lint-win64.log; exit 1; }
echo "lint: clean"
