# Shell functions for running Keyloom's Windows programs under Wine. Sourced, not run.

export WINEDEBUG=${WINEDEBUG:--all}
wine_dir=/usr/lib/wine

# True when this host can execute 32-bit x86 code (some virtual machines cannot:
# their kernels refuse 32-bit ELF files, so 32-bit Wine cannot start).
host_runs_32bit() {
  "$wine_dir/wine" --version >/dev/null 2>&1
}

# The Wine loader for a PE file: 32-bit Wine for PE32 (machine 0x14c), 64-bit for PE32+.
wine_loader_for() {
  local exe=$1 pe_offset machine
  pe_offset=$(od -An -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
  machine=$(od -An -t x2 -j $((pe_offset + 4)) -N 2 "$exe" | tr -d ' ')
  if [[ $machine == 014c ]]; then echo "$wine_dir/wine"; else echo "$wine_dir/wine64"; fi
}

# Creates the prefix once; concurrent callers wait for the first one.
wine_prepare_prefix() {
  local prefix=$1
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [[ ! -f $prefix/system.reg ]]; then
      WINEPREFIX=$prefix WINEARCH=win64 WINELOADER=$wine_dir/wine64 WINEDLLOVERRIDES="mscoree=;mshtml=" \
        "$wine_dir/wine64" wineboot -i >/dev/null 2>&1
      WINEPREFIX=$prefix "$wine_dir/wineserver" -w
    fi
  ) 9>"$prefix.lock"
}

# Starts Xvfb on a free display when none is set, exporting DISPLAY; the server
# ends when the calling shell exits.
ensure_display() {
  [[ -n ${DISPLAY:-} ]] && return 0
  local n=90
  while [[ -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb_pid=$!
  trap "kill $xvfb_pid 2>/dev/null" EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "wine-lib: Xvfb did not start on $DISPLAY" >&2
  return 1
}
