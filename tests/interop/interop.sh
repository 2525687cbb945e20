#!/usr/bin/env bash
# One interop case: a ZIP archive made by another program, wrapped behind the
# stub by concatenation, must extract with qpsfx to exactly the tree and bytes
# that unzip gives for the same archive.
# usage: interop.sh QPSFX STUB WORKDIR PRODUCER
set -euo pipefail
qpsfx=$1 stub=$2 work=$3 producer=$4
password=Pass-w0rd

"$(dirname "$0")/make_archive.sh" "$stub" "$work" "$producer" "$password"
zip_file=$work/archive.zip
unzip_password=()
qpsfx_password=()
case $producer in
  zip-e | 7z-zipcrypto) unzip_password=(-P "$password"); qpsfx_password=(--password "$password") ;;
esac

cat "$stub" "$zip_file" >"$work/archive.exe"
unzip -q "${unzip_password[@]}" "$zip_file" -d "$work/by-unzip"
"$qpsfx" extract "$work/archive.exe" -d "$work/by-qpsfx" "${qpsfx_password[@]}" 2>"$work/qpsfx.err" || {
  cat "$work/qpsfx.err" >&2; echo "qpsfx extract failed" >&2; exit 1; }
"$qpsfx" test "$work/archive.exe" "${qpsfx_password[@]}" >"$work/test.out"

# The same folders (empty ones too), the same files, the same bytes.
(cd "$work/by-unzip" && find . | sort) >"$work/unzip.tree"
(cd "$work/by-qpsfx" && find . | sort) >"$work/qpsfx.tree"
diff -u "$work/unzip.tree" "$work/qpsfx.tree"
diff -r "$work/by-unzip" "$work/by-qpsfx"
if grep -qv '^OK' "$work/test.out"; then cat "$work/test.out" >&2; exit 1; fi
echo "$producer: $(wc -l <"$work/unzip.tree") paths identical"
