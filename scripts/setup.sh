#!/usr/bin/env bash
# Installs what building and testing Keyloom needs on a Debian machine, and lets
# 32-bit Wine run where the kernel cannot execute 32-bit x86 code (see below).
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  cmake g++ make ninja-build googletest libgtest-dev clang-format clang-tidy
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine
  xvfb xdotool x11-utils imagemagick python3-pefile locales
)

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    installed "$pkg" || missing+=("$pkg")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "setup: installing ${missing[*]}" >&2
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

binfmt=/proc/sys/fs/binfmt_misc
emulator_entry=$binfmt/qemu-i386
emulator_dir=/usr/local/lib/keyloom-i386
emulator=$emulator_dir/qemu-i386
# 32-bit x86 ELF files, executables (e_type 2) and position-independent ones
# (e_type 3, such as wineserver32): the mask lets both types through.
emulator_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
emulator_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The emulator as binfmt_misc starts it: qemu with strict-noreplace.so preloaded
# into every 32-bit process (see its source: without it each 32-bit Wine process
# spends about a minute starting). $LIB picks the library of the process's own
# kind; the 64-bit one is empty, so a 64-bit program started from a 32-bit one
# loads nothing and says nothing.
install_emulator() {
  local source=scripts/emulation/strict-noreplace.c
  if cmp -s "$source" "$emulator_dir/strict-noreplace.c" && [[ -x $emulator ]]; then
    return 0
  fi
  "${sudo_cmd[@]}" mkdir -p "$emulator_dir/lib/i386-linux-gnu" "$emulator_dir/lib/x86_64-linux-gnu"
  "${sudo_cmd[@]}" gcc -m32 -O2 -shared -fPIC -nostdlib -ffreestanding "$source" \
    -o "$emulator_dir/lib/i386-linux-gnu/strict-noreplace.so"
  "${sudo_cmd[@]}" gcc -shared -nostdlib -x c /dev/null -o "$emulator_dir/lib/x86_64-linux-gnu/strict-noreplace.so"
  printf '#!/bin/sh\nexec /usr/bin/qemu-i386-static -E '\''LD_PRELOAD=%s/$LIB/strict-noreplace.so'\'' "$@"\n' \
    "$emulator_dir" | "${sudo_cmd[@]}" tee "$emulator" >/dev/null
  "${sudo_cmd[@]}" chmod 755 "$emulator"
  "${sudo_cmd[@]}" cp "$source" "$emulator_dir/strict-noreplace.c"
  echo "setup: installed the i386 emulator in $emulator_dir" >&2
}

# Some virtual machines refuse 32-bit ELF files ("Exec format error"), so 32-bit
# Wine cannot start there. Such hosts run it under qemu's user-mode emulation,
# registered in binfmt_misc (the F flag opens the emulator once, at registration).
# A host that runs 32-bit code itself is left as it is: an emulator entry would be
# tried before the kernel's own loader.
set_up_32bit_emulation() {
  if [[ ! -e $emulator_entry ]] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
    return 0
  fi
  install_missing qemu-user-static
  install_emulator
  if [[ ! -e $binfmt/register ]]; then
    "${sudo_cmd[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
    echo "setup: mounted binfmt_misc" >&2
  fi
  if [[ -e $emulator_entry ]]; then
    grep -qx "interpreter $emulator" "$emulator_entry" && grep -qx enabled "$emulator_entry" && return 0
    echo -1 | "${sudo_cmd[@]}" tee "$emulator_entry" >/dev/null
  fi
  echo ":qemu-i386:M::$emulator_magic:$emulator_mask:$emulator:F" | "${sudo_cmd[@]}" tee "$binfmt/register" >/dev/null
  echo "setup: this kernel cannot execute 32-bit x86 code; registered $emulator for it in binfmt_misc" >&2
}

# The window is also tested in a Russian locale, where Wine's ANSI code page is 1251.
test_locale=ru_RU.UTF-8
generate_test_locale() {
  locale -a 2>/dev/null | grep -qix 'ru_RU.utf8' && return 0
  if ! grep -qx "$test_locale UTF-8" /etc/locale.gen; then
    echo "$test_locale UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
  echo "setup: generated the locale $test_locale" >&2
}

cd "$(dirname "$0")/.."
install_missing "${packages[@]}"
generate_test_locale
set_up_32bit_emulation
