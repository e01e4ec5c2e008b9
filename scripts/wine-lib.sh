# Shell functions for running Keyloom's Windows programs under Wine. Sourced, not run.

export WINEDEBUG=${WINEDEBUG:--all}
wine_dir=/usr/lib/wine

# How this host runs 32-bit x86 code: "native"; "emulated", under qemu's user-mode
# emulation that scripts/setup.sh registers where the kernel refuses 32-bit ELF
# files (some virtual machines do); or "none". Emulated 32-bit code runs with other
# timing, so the soak, timing figures and the bulk of the Wine tests only run where
# it is native.
i386_mode() {
  if ! "$wine_dir/wine" --version >/dev/null 2>&1; then
    echo none
  elif grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null; then
    echo emulated
  else
    echo native
  fi
}

host_runs_32bit() { [[ $(i386_mode) != none ]]; }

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
# Wine's own 96) or run in the Linux locale LOCALE (empty: the caller's), beside
# PREFIX: both hold for every program of a prefix (Wine takes its code pages from
# the locale the prefix was made in).
prefix_variant() {
  local prefix=$1 dpi=$2 locale=$3
  [[ -z $dpi ]] || prefix+="-${dpi}dpi"
  [[ -z $locale ]] || prefix+="-$locale"
  echo "$prefix"
}

# A prefix made while this host could not run 32-bit code has no 32-bit side
# (syswow64); 32-bit programs then fail to start in it.
prefix_lacks_32bit_side() {
  host_runs_32bit && [[ ! -f $1/drive_c/windows/syswow64/kernel32.dll ]]
}

# Creates the prefix once (again when it lacks a 32-bit side the host could now
# run), its display at DPI dots per inch when given; concurrent callers wait for the
# first one.
wine_prepare_prefix() {
  local prefix=$1 dpi=${2:-}
  [[ -z $dpi || $dpi =~ ^[1-9][0-9]*$ ]] || { echo "wine-lib: dpi '$dpi' is no whole number" >&2; return 1; }
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [[ -f $prefix/system.reg ]] && ! prefix_lacks_32bit_side "$prefix"; then exit 0; fi
    rm -rf "$prefix"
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

# Ends the Wine processes of the prefix and of its siblings (see prefix_variant),
# and the displays prefix_display started for them.
wine_stop() {
  local prefix=$1 each
  for each in "$prefix" "$prefix"-*; do
    [[ $each == "$prefix" || -d $each ]] || continue
    WINEPREFIX=$each "$wine_dir/wineserver" -k 2>/dev/null || true
    display_stop "$each"
  done
}

# Ends the display prefix_display started for NAME, if it runs.
display_stop() {
  local name=$1
  [[ -f $name.xvfb-pid ]] || return 0
  kill "$(cat "$name.xvfb-pid")" 2>/dev/null || true
  rm -f "$name.xvfb-pid" "$name.display"
}

# The preset the benchmarks, the soak and the bulk of the Wine tests run: the
# shipped 32-bit one where this host runs 32-bit code natively, otherwise the same
# sources built for 64-bit Windows, so that figures taken here are not an emulator's.
wine_build_preset() {
  if [[ $(i386_mode) == native ]]; then echo win32; else echo win64; fi
}

# The preset run.sh starts: the shipped 32-bit program wherever this host runs
# 32-bit code, natively or emulated. KEYLOOM_PRESET names another (for tests).
shipped_preset() {
  if [[ -n ${KEYLOOM_PRESET:-} ]]; then
    echo "$KEYLOOM_PRESET"
  elif host_runs_32bit; then
    echo win32
  else
    echo win64
  fi
}

# Builds the Windows programs of PRESET (by default wine_build_preset's) and sets
# `build` (the build folder).
build_windows_programs() {
  local preset=${1:-$(wine_build_preset)}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" >/dev/null
  build=$PWD/build/$preset
}

# Builds as build_windows_programs and sets `prefix`, the build folder's Wine
# prefix, made on first use. With no DISPLAY set, it uses the prefix's virtual
# display and sets `headless=true`; the caller ends it with wine_stop.
build_for_wine() {
  build_windows_programs "$@"
  prefix=$build/wineprefix
  wine_prepare_prefix "$prefix"
  headless=false
  if [[ -z ${DISPLAY:-} ]]; then
    headless=true
    DISPLAY=$(prefix_display "$prefix")
    export DISPLAY
  fi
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

# The pids of the wineservers that run for PREFIX. A wineserver keeps its current
# folder in one named after the prefix's device and inode, server-<dev>-<inode> in
# hex: under /tmp/.wine-<uid> as Wine is built upstream, under the /tmp/wine-XXXXXX
# named in PREFIX/wineserver as Debian builds it. Wine's other processes do not
# stay there.
wine_server_pids() {
  local device inode folder
  read -r device inode < <(stat -L -c '%d %i' "$1" 2>/dev/null) || return 0
  folder=$(printf 'server-%x-%x' "$device" "$inode")
  # Processes that end during the walk make find fail; the rest are still listed.
  { find /proc -mindepth 2 -maxdepth 2 -name cwd -lname "*/$folder" 2>/dev/null || true; } | cut -d/ -f3
}

# The wineserver of PREFIX (one pid); fails when none runs.
wineserver_pid() {
  local pid
  pid=$(wine_server_pids "$1" | head -n 1)
  [[ -n $pid ]] || { echo "wine-lib: found no wineserver for $1" >&2; return 1; }
  echo "$pid"
}

# True when PID runs this machine's wineserver: $wine_dir/wineserver is Debian's
# launcher, which starts wineserver64, or wineserver32 where there is no 64-bit Wine.
is_our_wineserver() {
  local exe
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  [[ $exe == "$(readlink -f "$wine_dir/wineserver64")" || $exe == "$(readlink -f "$wine_dir/wineserver32")" ]]
}

# The stamp this machine's Wine keeps in PREFIX/.update-timestamp: the mtime of the
# wine.inf it set the prefix up from (Debian's Wine reads it from /usr/share/wine).
wine_update_stamp() { stat -c %Y /usr/share/wine/wine.inf; }

# True when this machine's Wine would leave PREFIX as it is. At each start Wine sets
# a prefix up again (wineboot --update rewrites its registry and system files) unless
# .update-timestamp holds its own stamp or begins with "disable".
prefix_is_up_to_date() {
  local stamp
  stamp=$(head -c 100 "$1/.update-timestamp" 2>/dev/null) || return 1
  [[ $stamp == disable* ]] && return 0
  [[ $stamp =~ ^[0-9]+ ]] && ((10#${BASH_REMATCH[0]} == $(wine_update_stamp)))
}
