#!/usr/bin/env bash
# cmake --install into a fresh prefix gives qpsfx, the stub and the manual page;
# the installed qpsfx needs no library beyond the C and C++ runtime and works on
# its own; the manual page renders without warnings.
#   install_check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
prefix=$(realpath -m "$2")
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/qpsfx share/quillpack-sfx/quillpack-sfx.exe share/man/man1/qpsfx.1; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ "$(stat -c %s "$prefix/share/quillpack-sfx/quillpack-sfx.exe")" -eq 31744 ]

# Only the C/C++ runtime and the loader: no libdeflate, zopfli or zlib.
extra=$(ldd "$prefix/bin/qpsfx" | grep -vE 'linux-vdso|ld-linux|libc\.so|libm\.so|libstdc\+\+|libgcc_s' || true)
if [ -n "$extra" ]; then
  echo "qpsfx needs more than the C/C++ runtime:"
  echo "$extra"
  exit 1
fi
"$prefix/bin/qpsfx" --version >/dev/null

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/qpsfx.1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "the manual page renders with warnings:"
  echo "$warnings"
  exit 1
fi
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/qpsfx.1" | grep -q 'qpsfx extract'
echo "installed and checked under $prefix"
