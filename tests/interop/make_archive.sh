#!/usr/bin/env bash
# Makes the ZIP archive of one interop case: a small tree with what archivers treat
# differently, packed by another program.
# usage: make_archive.sh STUB WORKDIR PRODUCER PASSWORD
# Leaves the tree in WORKDIR/src and the archive in WORKDIR/archive.zip.
set -euo pipefail
stub=$1 work=$2 producer=$3 password=$4

rm -rf "$work" && mkdir -p "$work/src"
cd "$work/src"
# A small tree with what archivers treat differently: nested and empty folders,
# empty, tiny, incompressible and long compressible files, blanks in names.
mkdir -p "docs/deep/er" empty "with blank"
printf 'hello\n' >hello.txt
: >empty.txt
head -c 300000 /dev/urandom >random.bin
seq 1 60000 >docs/numbers.txt
for i in $(seq 1 200); do echo "line $i of a text that repeats itself, more or less"; done >docs/deep/er/text.txt
cp "$stub" docs/program.bin
printf 'x' >"with blank/a file.txt"
cd "$work"

zip_file=$work/archive.zip
case $producer in
  zip-0) (cd src && zip -q -r -0 "$zip_file" .) ;;
  zip-9) (cd src && zip -q -r -9 "$zip_file" .) ;;
  zip-e) (cd src && zip -q -r -6 -P "$password" "$zip_file" .) ;;
  7z-deflate) (cd src && 7zz a -bd -bso0 -tzip -mm=Deflate "$zip_file" .) ;;
  7z-zipcrypto) (cd src && 7zz a -bd -bso0 -tzip -mm=Deflate -mem=ZipCrypto "-p$password" "$zip_file" .) ;;
  python) python3 - "$zip_file" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for root, dirs, files in os.walk("src"):
        for d in sorted(dirs):
            path = os.path.join(root, d)
            z.write(path, os.path.relpath(path, "src"))
        for f in sorted(files):
            path = os.path.join(root, f)
            method = zipfile.ZIP_STORED if f.endswith(".bin") else zipfile.ZIP_DEFLATED
            z.write(path, os.path.relpath(path, "src"), compress_type=method)
PY
  ;;
  *) echo "unknown producer $producer" >&2; exit 2 ;;
esac

