#!/usr/bin/env bash
# The agree run: makes the interop archives, then extracts every archive of the set
# with qpsfx and with the stub under Wine (tests/agree/agree.cpp) and compares.
# usage: run.sh AGREE STUB WORKDIR [agree options...]
set -euo pipefail
agree=$(realpath "$1") stub=$(realpath "$2") work=$(realpath -m "$3")
shift 3
here=$(dirname "$(realpath "$0")")
password=Pass-w0rd

# The interop producers (tests/interop); the encrypted ones are named *-pw.zip.
rm -rf "$work/interop" && mkdir -p "$work/interop/archives"
for producer in zip-0 zip-9 zip-e 7z-deflate 7z-zipcrypto python; do
  "$here/../interop/make_archive.sh" "$stub" "$work/interop/$producer" "$producer" "$password"
  case $producer in
    zip-e | 7z-zipcrypto) name=$producer-pw.zip ;;
    *) name=$producer.zip ;;
  esac
  mv "$work/interop/$producer/archive.zip" "$work/interop/archives/$name"
done

exec "$agree" --stub "$stub" --work "$work/cases" --archives "$work/interop/archives" "$@"
