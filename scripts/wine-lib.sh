# Shell functions for running Keyloom's Windows programs under Wine. Sourced, not run.

export WINEDEBUG=${WINEDEBUG:--all}
wine_dir=/usr/lib/wine

# True when this host can execute 32-bit x86 code. Some virtual machines cannot:
# their kernels refuse 32-bit ELF files, so 32-bit Wine cannot start there.
host_runs_32bit() {
  "$wine_dir/wine" --version >/dev/null 2>&1
}

# True when 32-bit x86 code runs here only through a user-mode emulator that
# binfmt_misc hands it to (qemu-i386): it works, at emulated speed.
host_emulates_32bit() {
  local entry
  for entry in /proc/sys/fs/binfmt_misc/*; do
    grep -qx enabled "$entry" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$entry" && return 0
  done
  return 1
}

# The Wine loader for a PE file: 32-bit Wine for PE32 (machine 0x14c), 64-bit for PE32+.
wine_loader_for() {
  local exe=$1 pe_offset machine
  pe_offset=$(od -An -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
  machine=$(od -An -t x2 -j $((pe_offset + 4)) -N 2 "$exe" | tr -d ' ')
  if [[ $machine == 014c ]]; then echo "$wine_dir/wine"; else echo "$wine_dir/wine64"; fi
}

# A Linux path as Wine programs name it, on drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

wine_in_prefix() {
  local prefix=$1
  shift
  WINEPREFIX=$prefix WINELOADER=$wine_dir/wine64 "$wine_dir/wine64" "$@" >/dev/null 2>&1 9>&-
}

# The prefix for programs that are to see the display at DPI dots per inch (empty:
# Wine's own 96), beside PREFIX: the dpi holds for every program of a prefix.
prefix_for_dpi() {
  local prefix=$1 dpi=$2
  if [[ -z $dpi ]]; then echo "$prefix"; else echo "$prefix-${dpi}dpi"; fi
}

# Creates the prefix once, its display at DPI dots per inch when given; concurrent
# callers wait for the first one.
wine_prepare_prefix() {
  local prefix=$1 dpi=${2:-}
  [[ -z $dpi || $dpi =~ ^[1-9][0-9]*$ ]] || { echo "wine-lib: dpi '$dpi' is no whole number" >&2; return 1; }
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [[ -f $prefix/system.reg ]] && exit 0
    WINEARCH=win64 WINEDLLOVERRIDES="mscoree=;mshtml=" wine_in_prefix "$prefix" wineboot -i
    # Wine 8 reads the dpi from this value at each process start; it wins over the
    # machine-wide LogPixels under Hardware Profiles\Current\Software\Fonts.
    if [[ -n $dpi ]]; then
      wine_in_prefix "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
    fi
    # Every program runs in one virtual desktop with a taskbar and a notification
    # area, as on Windows (Wine shows them on a desktop named "shell"); it also spares
    # each top-level window an X window of its own.
    wine_in_prefix "$prefix" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f
    wine_in_prefix "$prefix" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1024x768 /f
    WINEPREFIX=$prefix "$wine_dir/wineserver" -w
  ) 9>"$prefix.lock"
}

# Prints a display for the programs of one prefix, starting one Xvfb for them all on
# first use: every program of a Wine prefix must share one display. It stays up
# for later runs; wine_stop ends it.
prefix_display() {
  local prefix=$1
  (
    flock 9
    local number fifo
    number=$(cat "$prefix.display" 2>/dev/null || true)
    if [[ -n $number ]] && xdpyinfo -display ":$number" >/dev/null 2>&1; then
      echo ":$number"
      exit 0
    fi
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 9>&- </dev/null >/dev/null 2>&1 &
    echo $! >"$prefix.xvfb-pid"
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    [[ -n $number ]] || { echo "wine-lib: Xvfb did not start" >&2; exit 1; }
    echo "$number" >"$prefix.display"
    echo ":$number"
  ) 9>"$prefix.display.lock"
}

# Ends the Wine processes of the prefix and of its other-dpi siblings (see
# prefix_for_dpi), and the displays prefix_display started for them.
wine_stop() {
  local prefix=$1 each
  for each in "$prefix" "$prefix"-*dpi; do
    [[ $each == "$prefix" || -d $each ]] || continue
    WINEPREFIX=$each "$wine_dir/wineserver" -k 2>/dev/null || true
    if [[ -f $each.xvfb-pid ]]; then
      kill "$(cat "$each.xvfb-pid")" 2>/dev/null || true
      rm -f "$each.xvfb-pid" "$each.display"
    fi
  done
}

# Builds the Windows programs of PRESET for running here and sets `build` (the build
# folder) and `prefix` (its Wine prefix). Without PRESET: the shipped program is
# 32-bit; hosts that cannot run 32-bit code run the same sources built for 64-bit
# Windows. With no DISPLAY set, it uses the prefix's virtual display and sets
# `headless=true`; the caller ends it with wine_stop.
build_for_wine() {
  local preset=${1:-}
  if [[ -z $preset ]]; then
    preset=win64
    host_runs_32bit && preset=win32
  fi
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" >/dev/null
  build=$PWD/build/$preset
  prefix=$build/wineprefix
  wine_prepare_prefix "$prefix"
  headless=false
  if [[ -z ${DISPLAY:-} ]]; then
    headless=true
    DISPLAY=$(prefix_display "$prefix")
    export DISPLAY
  fi
}

# The Linux process of PREFIX's wineserver.
wineserver_pid() {
  local prefix=$1 name
  for name in wineserver64 wineserver32 wineserver; do
    pgrep -x "$name" >/dev/null && { wine_process_pid "$prefix" "$name"; return; }
  done
  echo "wine-lib: no wineserver runs" >&2
  return 1
}

# The Linux process running the Windows program named EXE (for example Keyloom.exe)
# in PREFIX; waits up to 10 s for it to appear.
wine_process_pid() {
  local prefix=$1 exe=$2 pid
  for _ in $(seq 100); do
    for pid in $(pgrep -f "$exe"); do
      [[ $(cat "/proc/$pid/comm" 2>/dev/null) == "${exe:0:15}" ]] || continue
      tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$prefix" && { echo "$pid"; return; }
    done
    sleep 0.1
  done
  echo "wine-lib: found no Linux process of $exe in $prefix" >&2
  return 1
}
