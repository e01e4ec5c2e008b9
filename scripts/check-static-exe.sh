#!/usr/bin/env bash
# usage: check-static-exe.sh OBJDUMP EXPECTED_FORMAT PROGRAM.exe...
# Checks that each program is a PE file of the expected format (pei-i386 or
# pei-x86-64) that imports only DLLs every Windows system has: no MinGW runtime
# DLL may be needed at run time.
set -euo pipefail
objdump=$1 expected=$2
shift 2
system_dlls='^(kernel32|user32|gdi32|shell32|comctl32|comdlg32|advapi32|ole32|oleaut32|winmm|msvcrt|ntdll|uxtheme|version|shlwapi|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for exe in "$@"; do
  format=$("$objdump" -f "$exe" | sed -n 's/.*file format //p')
  if [[ $format != "$expected" ]]; then
    echo "$exe: file format $format, expected $expected"
    status=1
  fi
  while read -r dll; do
    if ! [[ ${dll,,} =~ $system_dlls ]]; then
      echo "$exe: imports $dll"
      status=1
    fi
  done < <("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done
[[ $status == 0 ]] && echo "$# programs: $expected, system DLLs only"
exit $status
