#!/usr/bin/env bash
# The Windows program's size, start-up and memory, against another build of
# it (say, the last one before a change), under Wine in a private X server:
#  - FenwixSetup.exe and FenwixUninstaller.exe of both builds, stripped as
#    shipped and compressed with xz -9;
#  - what makes up each program of BUILD, per library and largest object,
#    from its link map (bench/size_map.sh; OTHER's too with
#    FENWIX_BENCH_OTHER_MAPS=1: relinking a program with link-time
#    optimisation takes minutes);
#  - start to the first frame of the two FenwixSetup.exe, in turns in one run,
#    seen from outside (bench/first_frame.c): the time until the X window is
#    mapped, until it first shows the Welcome page (90 % of its pixels as in
#    a settled picture of that program's Welcome page taken in the same run:
#    colours, title bar and side bar drawn, the page fading in) and until the
#    page has settled (99.9 %, the 200 ms fade over); then the peak resident
#    memory (VmHWM) of the process that owns the window;
#  - the same for Wine alone: an empty window painted with GDI, the same
#    through Direct2D as the Win32 wizard paints and with a line of
#    DirectWrite text (bench/wine_window.cpp), and
#    a program that does nothing but print a line (bench/wine_idle.c):
#    Wine's own start and memory, which are in both programs' figures.
# The programs timed are the end-to-end check's builds (bin/e2e): the same
# program as the shipped one, with its download sources on localhost, so
# that nothing here can reach the network. The pointer rests outside the
# window. Not a test: it prints figures, and a program that shows no window
# is reported, not fatal.
#   bench/windows.sh [BUILD_DIR] [ROUNDS] [--against OTHER_BUILD_DIR]
#   (default build-windows, 11 rounds, two rounds more to warm up)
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
builds=("$build")
[ -n "$against" ] && builds+=("$against")
for b in "${builds[@]}"; do
  for program in FenwixSetup.exe FenwixUninstaller.exe e2e/FenwixSetup.exe; do
    [ -f "$b/bin/$program" ] || { echo "missing $b/bin/$program: run tools/windows_program.sh first" >&2; exit 1; }
  done
done

work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
size() { stat -c %s "$1"; }
thousands() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<< "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a >= 0) printf "%.2f", a / b; else printf "-" }'; }

echo "## Size, stripped as shipped (x86_64-w64-mingw32-strip) and compressed (xz -9), in bytes"
printf '%-28s %12s %12s %16s %12s\n' build FenwixSetup xz FenwixUninstaller xz
declare -A stripped_size
for i in "${!builds[@]}"; do
  b=${builds[$i]}
  line=()
  for program in FenwixSetup FenwixUninstaller; do
    x86_64-w64-mingw32-strip -o "$work/$i-$program.exe" "$b/bin/$program.exe"
    stripped_size[$i-$program]=$(size "$work/$i-$program.exe")
    line+=("$(thousands "${stripped_size[$i-$program]}")" "$(thousands "$(xz -9 -c "$work/$i-$program.exe" | wc -c)")")
  done
  printf '%-28s %12s %12s %16s %12s\n' "$b" "${line[@]}"
done
if [ -n "$against" ]; then
  echo "ratio $build / $against: FenwixSetup $(ratio "${stripped_size[0-FenwixSetup]}" "${stripped_size[1-FenwixSetup]}")," \
       "FenwixUninstaller $(ratio "${stripped_size[0-FenwixUninstaller]}" "${stripped_size[1-FenwixUninstaller]}")"
fi

for i in "${!builds[@]}"; do
  [ "$i" = 0 ] || [ "${FENWIX_BENCH_OTHER_MAPS:-0}" = 1 ] || continue
  for program in FenwixSetup FenwixUninstaller; do
    echo
    echo "## What makes up $program.exe of ${builds[$i]} (its link map; section sizes before alignment)"
    bench/size_map.sh "${builds[$i]}" "$program" --markdown --objects 8 || echo "(no table: the relink for it failed)"
  done
done

# The helpers: the observer on this side, the idle programs on Wine's.
gcc -O2 -Wall -Wextra -Werror -o "$work/first_frame" bench/first_frame.c -lX11
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -o "$work/wine_idle.exe" bench/wine_idle.c -lpsapi
x86_64-w64-mingw32-g++-posix -std=c++23 -O2 -Wall -Wextra -Werror -static -static-libgcc -static-libstdc++ \
  -o "$work/wine_window.exe" bench/wine_window.cpp -lgdi32
for i in "${!builds[@]}"; do
  mkdir -p "$work/$i-setup"
  x86_64-w64-mingw32-strip -o "$work/$i-setup/FenwixSetup.exe" "${builds[$i]}/bin/e2e/FenwixSetup.exe"
done

source tools/wine_prefix.sh
fenwix_new_wine_prefix "$work/wine"
# One warm server for every run, as a desktop session would have, started
# outside the measured programs' process groups.
wine cmd /c exit >/dev/null 2>&1
xdotool mousemove 0 0

# What is measured: the two programs, and Wine's own start three ways.
keys=(0)
[ -n "$against" ] && keys+=(1)
keys+=(gdi d2d text idle)
declare -A name title command
for i in "${!builds[@]}"; do
  name[$i]="FenwixSetup.exe of ${builds[$i]}"
  title[$i]="Fenwix Installer"
  command[$i]="$work/$i-setup/FenwixSetup.exe"
done
name[gdi]="an empty window painted with GDI" title[gdi]="Fenwix Idle" command[gdi]="$work/wine_window.exe"
name[d2d]="the same painted through Direct2D" title[d2d]="Fenwix Idle" command[d2d]="$work/wine_window.exe d2d"
name[text]="the same with a line of DirectWrite text" title[text]="Fenwix Idle" command[text]="$work/wine_window.exe text"
name[idle]="a program that does nothing"

# Each window as it settles, its own reference (the two programs' text is
# rasterised differently).
declare -A missing
for key in "${keys[@]}"; do
  [ "$key" = idle ] && continue
  # shellcheck disable=SC2086 # the command and its argument
  if ! "$work/first_frame" --capture "$work/$key.ppm" --title "${title[$key]}" -- wine ${command[$key]} >/dev/null; then
    echo "no settled window from ${name[$key]}: it is not measured"
    missing[$key]=1
  fi
done

declare -A figures
measure() {  # key
  local out
  [ -z "${missing[$1]:-}" ] || return 0
  if [ "$1" = idle ]; then
    out=$("$work/first_frame" --ready -- wine "$work/wine_idle.exe") || { echo "round $round: no line from the idle program" >&2; return 0; }
  else
    # shellcheck disable=SC2086
    out=$("$work/first_frame" --reference "$work/$1.ppm" --title "${title[$1]}" -- wine ${command[$1]}) ||
      { echo "round $round: ${name[$1]} showed no settled window" >&2; return 0; }
  fi
  if [ "$round" -ge 1 ]; then figures[$1]+="$out"$'\n'; fi
}
for round in $(seq -1 "$rounds"); do
  # Each first, second, ... and last by turns.
  for turn in "${!keys[@]}"; do
    measure "${keys[$(( (turn + round + ${#keys[@]}) % ${#keys[@]} ))]}"
  done
done

# The median of one field (name=value) over the rounds' lines on stdin.
median() {
  sed -n "s/.*\\b$1=\\([0-9.]*\\).*/\\1/p" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print -1; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
minus() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }
echo
echo "## Start-up under Wine and peak memory, median of $rounds rounds in turns"
echo "(from the start of wine to: the window mapped; its first picture with 90 % of the settled one's pixels;"
echo " 99.9 % of them; then the peak resident memory, VmHWM, of the process that owns the window)"
printf '%-46s %10s %10s %10s %12s\n' program mapped first settled VmHWM
declare -A m
for key in "${keys[@]}"; do
  [ -n "${figures[$key]:-}" ] || continue
  for field in mapped first settled ready hwm_kib; do
    m[$key-$field]=$(printf '%s' "${figures[$key]}" | median "$field")
  done
  if [ "$key" = idle ]; then
    printf '%-46s %10s %7.1f ms %10s %8.0f KiB\n' "${name[$key]}" - "${m[$key-ready]}" - "${m[$key-hwm_kib]}"
  else
    printf '%-46s %7.1f ms %7.1f ms %7.1f ms %8.0f KiB\n' "${name[$key]}" \
      "${m[$key-mapped]}" "${m[$key-first]}" "${m[$key-settled]}" "${m[$key-hwm_kib]}"
  fi
done
if [ -n "${figures[idle]:-}" ]; then
  echo "  (the program that does nothing: the time to its first line; its own GetProcessMemoryInfo gives"
  echo "   PeakWorkingSetSize $(printf '%s' "${figures[idle]}" | median peak_working_set_kib) KiB, Wine's figure for VmHWM)"
fi
if [ -n "$against" ] && [ -n "${figures[0]:-}" ] && [ -n "${figures[1]:-}" ]; then
  echo "ratios $build / $against:"
  echo "  first frame $(ratio "${m[0-first]}" "${m[1-first]}"), settled page $(ratio "${m[0-settled]}" "${m[1-settled]}")," \
       "mapped window $(ratio "${m[0-mapped]}" "${m[1-mapped]}"), peak memory $(ratio "${m[0-hwm_kib]}" "${m[1-hwm_kib]}")"
  if [ -n "${figures[gdi]:-}" ]; then
    echo "  less an empty GDI window's start and memory: first frame" \
         "$(ratio "$(minus "${m[0-first]}" "${m[gdi-first]}")" "$(minus "${m[1-first]}" "${m[gdi-first]}")")," \
         "peak memory $(ratio "$(minus "${m[0-hwm_kib]}" "${m[gdi-hwm_kib]}")" "$(minus "${m[1-hwm_kib]}" "${m[gdi-hwm_kib]}")")"
  fi
fi
echo "every round (ms and KiB):"
for key in "${keys[@]}"; do
  [ -n "${figures[$key]:-}" ] || continue
  printf '%s' "${figures[$key]}" | sed "s|^|  ${name[$key]}: |"
done
