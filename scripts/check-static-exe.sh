#!/usr/bin/env bash
# usage: check-static-exe.sh OBJDUMP EXPECTED_FORMAT PROGRAM.exe=DLL,DLL,...
# Checks that each program is a PE file of the expected format (pei-i386 or
# pei-x86-64) that imports exactly the DLLs listed after it, in any letter case and
# order: no MinGW runtime DLL, and nothing a player's downloads folder could stand in
# for (see desktop/SystemDll.h). It also checks that the program asks for address space
# layout randomisation and no execution from data pages, and a 64-bit program for
# high-entropy randomisation.
set -euo pipefail
objdump=$1 expected=$2
shift 2
# IMAGE_DLLCHARACTERISTICS_*: HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT.
high_entropy_va=0x20 dynamic_base=0x40 nx_compat=0x100
required=$((dynamic_base | nx_compat))
[[ $expected == pei-x86-64 ]] && required=$((required | high_entropy_va))

sorted_lower() { tr 'A-Z' 'a-z' | tr ',' '\n' | sed '/^$/d' | sort | tr '\n' ' '; }

status=0
for entry in "$@"; do
  exe=${entry%%=*}
  headers=$("$objdump" -p "$exe")
  format=$("$objdump" -f "$exe" | sed -n 's/.*file format //p')
  if [[ $format != "$expected" ]]; then
    echo "$exe: file format $format, expected $expected"
    status=1
  fi
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sorted_lower)
  wanted=$(sorted_lower <<<"${entry#*=}")
  if [[ $imports != "$wanted" ]]; then
    echo "$exe: imports $imports; expected $wanted"
    status=1
  fi
  characteristics=$(awk '$1 == "DllCharacteristics" { print $2 }' <<<"$headers")
  if (( (16#$characteristics & required) != required )); then
    printf '%s: DllCharacteristics 0x%s lacks 0x%x\n' "$exe" "$characteristics" $((required & ~16#$characteristics))
    status=1
  fi
done
[[ $status == 0 ]] && echo "$# programs: $expected, the DLLs expected, randomised and not executable from data"
exit $status
