#!/usr/bin/env bash
# How many pixels differ between two sets of screenshots of the wizard, page
# by page: for the same sources drawn by two builds (a new Qt recipe against
# the one before it), every page should be 0. Prints one line a page, and a
# picture of where they differ for each page that is not 0 (DIFF_FOLDER).
# Not a test: it prints figures only.
#   bench/page_diff.sh [--fuzz PERCENT] FOLDER_A FOLDER_B [DIFF_FOLDER]
# The folders hold the PNG files that tests/windows/windows_e2e.sh leaves
# (build-windows/windows-e2e/screenshots). With --fuzz 10%, a pixel counts
# only when its colour is more than 10 % of the range away (ImageMagick's
# -fuzz): text drawn by two rasterisers still counts, rounding does not.
set -euo pipefail
fuzz=()
if [ "${1:-}" = --fuzz ]; then fuzz=(-fuzz "${2:?--fuzz takes a percentage}"); shift 2; fi
a=${1:?FOLDER_A}
b=${2:?FOLDER_B}
diffs=${3:-}
[ -n "$diffs" ] && mkdir -p "$diffs"
status=0
for shot in "$a"/*.png; do
  name=$(basename "$shot")
  if [ ! -f "$b/$name" ]; then
    echo "$name: missing in $b"
    status=1
    continue
  fi
  size_a=$(identify -format '%wx%h' "$shot")
  size_b=$(identify -format '%wx%h' "$b/$name")
  if [ "$size_a" != "$size_b" ]; then
    echo "$name: $size_a against $size_b"
    continue
  fi
  # compare prints the count on standard error and exits 1 when they differ.
  out=null:
  [ -n "$diffs" ] && out=$diffs/$name
  differing=$(compare "${fuzz[@]}" -metric AE "$shot" "$b/$name" "$out" 2>&1 >/dev/null || true)
  [ -z "$diffs" ] || [ "${differing%% *}" != 0 ] || rm -f "$diffs/$name"
  echo "$name: ${differing%% *} pixels differ ($size_a)"
done
exit "$status"
