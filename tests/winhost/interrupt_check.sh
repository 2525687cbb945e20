#!/usr/bin/env bash
# Ctrl-C (Wine turns SIGINT into the console's CTRL_C_EVENT) stops qpsfx.exe create
# while it writes: the temporary file is removed, no output is left, and the exit
# code is 130, as on Linux.
#   interrupt_check.sh QPSFX_EXE WINE64_STATE_DIR WORK_DIR
set -euo pipefail
exe=$(realpath "$1")
state=$(realpath -m "$2")
work=$(realpath -m "$3")
export WINEARCH=win64 WINEDEBUG=-all WINEPREFIX="$state/prefix"
unset DISPLAY
rm -rf "$work"
mkdir -p "$work/src"
cd "$work"
# Enough incompressible data that zopfli is still at work when the signal comes.
head -c 20000000 /dev/urandom >src/big.bin

wine "$exe" create -q --best -o interrupted.exe -C src . </dev/null >log.txt 2>&1 &
launcher=$!
pid=""
for _ in $(seq 300); do
  if compgen -G "interrupted.exe.*.tmp" >/dev/null; then
    # The Windows process itself, shown by its Windows command line (not Wine's launcher).
    pid=$(pgrep -f '^[A-Z]:.*qpsfx\.exe create -q --best -o interrupted\.exe' | head -n 1 || true)
    [ -n "$pid" ] && break
  fi
  sleep 0.1
done
[ -n "$pid" ] || { echo "qpsfx.exe did not start writing"; kill "$launcher" || true; exit 1; }
kill -INT "$pid"
status=0
wait "$launcher" || status=$?
leftover=$(ls)
echo "exit $status; left: $(echo "$leftover" | tr '\n' ' ')"
[ "$status" -eq 130 ] && [ "$leftover" = "$(printf 'log.txt\nsrc')" ]
