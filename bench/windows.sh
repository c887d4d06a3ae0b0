#!/usr/bin/env bash
# The Windows program's size and start-up, under Wine in a private X server:
#  - FenwixSetup.exe stripped, as shipped, and compressed, and what makes it
#    up per library and largest object (from the link map); the same for
#    FenwixUninstaller.exe;
#  - start to first frame of the wizard against a bare Qt Quick window built
#    the same way (same static Qt, same compiler, same application class), in
#    turns, each with Qt's default renderer and with the raster one the wizard
#    uses. The probes print the wall clock at their first frame; Wine's own
#    start is in every figure, so the ratio is the one a Windows user sees at
#    best, and with Wine's start removed the wizard's share is larger.
# With --against, the same wizard from another build (say, the same sources
# linked against an earlier Qt recipe) is measured in the same turns, and its
# size and the ratio of the two start-ups are printed too.
# Not a test: it prints figures only.
#   bench/windows.sh [BUILD_DIR] [ROUNDS] [--against OTHER_BUILD_DIR]
#   (default build-windows, 11 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1920x1080x24' "$PWD/bench/windows.sh" "$@"
fi
positional=()
against=
while [ $# -gt 0 ]; do
  case $1 in
    --against) against=${2:?--against names a build folder}; shift 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
build=${positional[0]:-build-windows}
rounds=${positional[1]:-11}
for probe in FenwixSetup.exe startup_probe_wizard.exe startup_probe_minimal.exe; do
  [ -f "$build/bin/$probe" ] || { echo "missing $build/bin/$probe: run tools/windows_program.sh first" >&2; exit 1; }
done
if [ -n "$against" ]; then
  for probe in FenwixSetup.exe startup_probe_wizard.exe; do
    [ -f "$against/bin/$probe" ] || { echo "missing $against/bin/$probe" >&2; exit 1; }
  done
fi

stripped=$(mktemp -d)
trap 'rm -rf "$stripped"; wineserver -k >/dev/null 2>&1 || true' EXIT
for program in FenwixSetup startup_probe_wizard startup_probe_minimal; do
  x86_64-w64-mingw32-strip -o "$stripped/$program.exe" "$build/bin/$program.exe"
done
if [ -n "$against" ]; then
  x86_64-w64-mingw32-strip -o "$stripped/other_FenwixSetup.exe" "$against/bin/FenwixSetup.exe"
  x86_64-w64-mingw32-strip -o "$stripped/other_startup_probe_wizard.exe" "$against/bin/startup_probe_wizard.exe"
fi
size() { stat -c %s "$1"; }
mib() { awk -v s="$1" 'BEGIN { printf "%.2f MiB", s / 1048576 }'; }
echo "FenwixSetup.exe, stripped: $(size "$stripped/FenwixSetup.exe") bytes ($(mib "$(size "$stripped/FenwixSetup.exe")"))"
echo "bare Qt Quick window, stripped: $(size "$stripped/startup_probe_minimal.exe") bytes ($(mib "$(size "$stripped/startup_probe_minimal.exe")"))"
echo "  (compressed with xz -9: $(xz -9 -c "$stripped/FenwixSetup.exe" | wc -c) bytes)"
if [ -n "$against" ]; then
  echo "FenwixSetup.exe of $against, stripped: $(size "$stripped/other_FenwixSetup.exe") bytes" \
       "($(mib "$(size "$stripped/other_FenwixSetup.exe")")), xz -9: $(xz -9 -c "$stripped/other_FenwixSetup.exe" | wc -c) bytes"
fi
if [ -f "$build/bin/FenwixSetup.map" ]; then
  echo "what makes up FenwixSetup.exe (from its link map; bench/size_map.sh $build FenwixSetup --markdown prints the whole table):"
  bench/size_map.sh "$build" FenwixSetup --objects 8 || echo "(no table: the relink for it failed)"
fi
if [ -f "$build/bin/FenwixUninstaller.exe" ]; then
  x86_64-w64-mingw32-strip -o "$stripped/FenwixUninstaller.exe" "$build/bin/FenwixUninstaller.exe"
  echo "FenwixUninstaller.exe, stripped: $(size "$stripped/FenwixUninstaller.exe") bytes ($(mib "$(size "$stripped/FenwixUninstaller.exe")"))"
  if [ -f "$build/bin/FenwixUninstaller.map" ]; then
    bench/size_map.sh "$build" FenwixUninstaller --objects 5 || echo "(no table: the relink for it failed)"
  fi
fi

source tools/wine_prefix.sh
prefix_home=$(mktemp -d)
fenwix_new_wine_prefix "$prefix_home"
# One warm server for every run, as a desktop session would have.
wine cmd /c exit >/dev/null 2>&1

first_frame_ms() {  # program [argument]: start to first frame in ms
  local started ended
  started=$(date +%s%N)
  ended=$(wine "$stripped/$1.exe" ${2:+"$2"} 2>/dev/null | tr -d '\r' | head -n1)
  [ -n "$ended" ] || { echo "no frame from $1" >&2; return 1; }
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -a wizard minimal raster other
for round in $(seq -2 "$rounds"); do
  if [ -n "$against" ]; then
    # Before or after the others, by turns.
    if [ $(( round % 2 )) = 0 ]; then o=$(first_frame_ms other_startup_probe_wizard); fi
  fi
  # Rotate the order so that no probe always goes first.
  case $(( (round + 2) % 3 )) in
    0) w=$(first_frame_ms startup_probe_wizard); m=$(first_frame_ms startup_probe_minimal); r=$(first_frame_ms startup_probe_minimal raster) ;;
    1) m=$(first_frame_ms startup_probe_minimal); r=$(first_frame_ms startup_probe_minimal raster); w=$(first_frame_ms startup_probe_wizard) ;;
    2) r=$(first_frame_ms startup_probe_minimal raster); w=$(first_frame_ms startup_probe_wizard); m=$(first_frame_ms startup_probe_minimal) ;;
  esac
  if [ -n "$against" ] && [ $(( round % 2 )) != 0 ]; then o=$(first_frame_ms other_startup_probe_wizard); fi
  if [ "$round" -ge 1 ]; then wizard+=("$w"); minimal+=("$m"); raster+=("$r"); [ -n "$against" ] && other+=("$o"); fi
done
mw=$(printf '%s\n' "${wizard[@]}" | median)
mm=$(printf '%s\n' "${minimal[@]}" | median)
mr=$(printf '%s\n' "${raster[@]}" | median)
echo "start to first frame under Wine, median of $rounds rounds:"
echo "  bare Qt Quick window:          $mm ms"
echo "  bare window, raster renderer:  $mr ms"
echo "  Fenwix wizard window:          $mw ms"
awk -v w="$mw" -v m="$mm" -v r="$mr" 'BEGIN {
  printf "  ratio wizard / bare window:    %.2f\n", w / m
  printf "  ratio wizard / bare raster:    %.2f   (both raster: what the wizard itself costs)\n", w / r }'
if [ -n "$against" ]; then
  mo=$(printf '%s\n' "${other[@]}" | median)
  echo "  the wizard of $against:  $mo ms"
  awk -v w="$mw" -v o="$mo" 'BEGIN { printf "  ratio wizard / that wizard:    %.2f\n", w / o }'
fi
