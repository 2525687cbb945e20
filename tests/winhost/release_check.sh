#!/usr/bin/env bash
# scripts/release puts qpsfx, qpsfx.exe, the stub, the manual page and the Windows
# usage text in one folder; qpsfx.exe there needs no DLL beyond those of Windows
# and carries the same stub as qpsfx.
#   release_check.sh BUILD_DIR SCRATCH_DIR WINE64_STATE_DIR
set -euo pipefail
build=$1
out=$(realpath -m "$2")
state=$(realpath -m "$3")
"$(dirname "$0")/../../scripts/release" "$build" "$out" >/dev/null
folder="$out/quillpack-sfx-2.0"
for f in qpsfx qpsfx.exe quillpack-sfx.exe qpsfx.1 README-Windows.txt SHA256SUMS; do
  [ -f "$folder/$f" ] || { echo "not in the release folder: $f"; exit 1; }
done
(cd "$folder" && sha256sum --quiet -c SHA256SUMS)

# Only DLLs that every Windows has: no libstdc++, libgcc or winpthread beside it.
dlls=$(x86_64-w64-mingw32-objdump -p "$folder/qpsfx.exe" | sed -n 's/^\tDLL Name: //p' | sort -f)
unexpected=$(echo "$dlls" | grep -viE '^(kernel32|msvcrt|bcrypt|shell32)\.dll$' || true)
if [ -n "$unexpected" ]; then
  echo "qpsfx.exe imports more than system DLLs:"
  echo "$unexpected"
  exit 1
fi

export WINEARCH=win64 WINEDEBUG=-all WINEPREFIX="$state/prefix"
unset DISPLAY
work="$out/work"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && wine "$folder/qpsfx.exe" create -q -o from-exe.exe -C "$folder" qpsfx.1 &&
  "$folder/qpsfx" create -q --mtime 1700000000 -o from-linux.exe -C "$folder" qpsfx.1 &&
  wine "$folder/qpsfx.exe" create -q --mtime 1700000000 -o from-exe2.exe -C "$folder" qpsfx.1)
cmp "$work/from-linux.exe" "$work/from-exe2.exe"
# The stub is the same in both programs.
cmp -n 31744 "$work/from-exe.exe" "$folder/quillpack-sfx.exe"
echo "release folder $folder: $(echo "$dlls" | tr '\n' ' ')"
