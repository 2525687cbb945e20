#!/usr/bin/env bash
# qpsfx create and qpsfx.exe create (under 64-bit Wine) write the same bytes for
# the same inputs and SOURCE_DATE_EPOCH: deflate at the default and a low level,
# zopfli, stored entries, encryption with a fixed seed, a configuration block in
# another code page.
#   same_bytes.sh QPSFX QPSFX_EXE_UNDER_WINE WORK_DIR
set -euo pipefail
linux=$1
windows=$2
work=$(realpath -m "$3")
rm -rf "$work"
mkdir -p "$work/src/docs/deep" "$work/src/bin"
cd "$work"

python3 - <<'PY'
import random
random.seed(26)
words = ["archive", "stub", "entry", "folder", "deflate", "window", "setup", "name"]
with open("src/readme.txt", "w") as f:
    f.write(" ".join(random.choice(words) for _ in range(30000)))
with open("src/docs/guide.txt", "w") as f:
    for i in range(2000):
        f.write("line %d of the guide: %s\n" % (i, random.choice(words)))
with open("src/bin/setup.exe", "wb") as f:
    f.write(bytes(random.getrandbits(8) for _ in range(50000)))
open("src/docs/deep/empty.txt", "w").close()
with open("src/docs/caf\u00e9.txt", "w") as f:
    f.write("caf\u00e9\n")
PY
printf 'pass word\n' >pw.txt

export SOURCE_DATE_EPOCH=1700000000
cases=(
  ""
  "--level 1"
  "--level 0"
  "--best"
  "--password-file pw.txt --seed 7"
  "--intro Příliš --folder C:\\Program --run ##bin\\setup.exe|/S --codepage 1250 --admin"
)
failed=0
for i in "${!cases[@]}"; do
  read -r -a options <<<"${cases[$i]}"
  "$linux" create -q -o "linux-$i.exe" "${options[@]}" -C src .
  "$windows" create -q -o "windows-$i.exe" "${options[@]}" -C src .
  if cmp -s "linux-$i.exe" "windows-$i.exe"; then
    echo "same bytes ($(stat -c %s "linux-$i.exe")): create ${cases[$i]}"
  else
    echo "DIFFERENT: create ${cases[$i]}"
    cmp "linux-$i.exe" "windows-$i.exe" || true
    failed=1
  fi
done
exit $failed
