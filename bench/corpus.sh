# shellcheck shell=bash
# Sourced by the benchmarks: builds, once, the corpus of real files from /usr in
# $work/corpus, its ZIP archive $zip (zip -6) and the SFX file $sfx ($stub in
# front), and prints its size. Needs root, work and stub.
# The corpus: headers, documentation, python sources, programs and shared
# libraries, each source taken in a fixed order up to its share; regular files only.
: "${work:?}" "${stub:?}"
corpus=$work/corpus
if [ ! -f "$work/corpus.done" ]; then
  rm -rf "$corpus" && mkdir -p "$corpus"
  set +o pipefail  # awk stops reading at the limit
  for share in /usr/include:40 /usr/share/doc:20 /usr/lib/python3:20 /usr/bin:15 \
      /usr/lib/x86_64-linux-gnu:25; do
    find "${share%:*}" -type f -readable -size -20M -printf '%s\t%p\n' 2>/dev/null |
      LC_ALL=C sort -k2 |
      awk -F'\t' -v limit=$((${share#*:} * 1024 * 1024)) \
        '{ total += $1; if (total > limit) exit; print $2 }' |
      (cd / && xargs -d '\n' cp --parents -t "$corpus" 2>/dev/null) || true
  done
  set -o pipefail
  # Names that differ only in letter case are one file on Windows; the stub's
  # list maps them to one item, so the corpus holds none of them.
  (cd "$corpus" && find . -type f | LC_ALL=C sort -f | uniq -Di | xargs -r -d '\n' rm -f)
  touch "$work/corpus.done"
fi
zip=$work/corpus.zip
sfx=$work/corpus.exe
if [ ! -f "$zip" ] || [ "$work/corpus.done" -nt "$zip" ]; then
  rm -f "$zip"
  (cd "$corpus" && zip -q -r -6 "$zip" .)
fi
cat "$stub" "$zip" >"$sfx"
files=$(find "$corpus" -type f | wc -l)
bytes=$(du -sb "$corpus" | cut -f1)
echo "corpus: $files files, $((bytes / 1024 / 1024)) MB, zip -6: $(( $(stat -c %s "$zip") / 1024 / 1024 )) MB"

