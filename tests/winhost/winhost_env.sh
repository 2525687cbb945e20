#!/usr/bin/env bash
# The 64-bit Wine prefix that runs qpsfx.exe, apart from the stub's 32-bit one.
#   winhost_env.sh start STATE_DIR   creates the prefix once and starts a persistent wineserver
#   winhost_env.sh stop STATE_DIR    stops the wineserver
set -euo pipefail
cmd=$1
state=$(realpath -m "$2")
mkdir -p "$state"

export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="$state/prefix"
# A console program needs no display.
unset DISPLAY

case "$cmd" in
  start)
    if [ ! -f "$WINEPREFIX/.qp-ready" ]; then
      rm -rf "$WINEPREFIX"
      wineboot -i >"$state/wineboot.log" 2>&1 || true
      wineserver -w
      touch "$WINEPREFIX/.qp-ready"
    fi
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # Wine's services start with the first program and keep the descriptors they
    # inherit: start them here with none of the test runner's.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
