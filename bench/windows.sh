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
#  - the same for a Windows program that does nothing (bench/wine_idle.c):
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

# The helpers: the observer on this side, the idle program on Wine's.
gcc -O2 -Wall -Wextra -Werror -o "$work/first_frame" bench/first_frame.c -lX11
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -o "$work/wine_idle.exe" bench/wine_idle.c -lpsapi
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

# The Welcome page of each program as it settles, its own reference (the two
# programs' text is rasterised differently).
declare -A missing
for i in "${!builds[@]}"; do
  if ! "$work/first_frame" --capture "$work/$i-welcome.ppm" -- wine "$work/$i-setup/FenwixSetup.exe" >/dev/null; then
    echo "no settled Welcome page from ${builds[$i]}: its start-up is not measured"
    missing[$i]=1
  fi
done

declare -A figures
run_setup() {  # index
  [ -z "${missing[$1]:-}" ] || return 0
  local out
  out=$("$work/first_frame" --reference "$work/$1-welcome.ppm" -- wine "$work/$1-setup/FenwixSetup.exe") ||
    { echo "round $round: ${builds[$1]} showed no settled Welcome page" >&2; return 0; }
  if [ "$round" -ge 1 ]; then figures[$1]+="$out"$'\n'; fi
}
run_idle() {
  local out
  out=$("$work/first_frame" --ready -- wine "$work/wine_idle.exe") || { echo "round $round: no line from the idle program" >&2; return 0; }
  if [ "$round" -ge 1 ]; then figures[idle]+="$out"$'\n'; fi
}
order=(0)
[ -n "$against" ] && order+=(1)
order+=(idle)
for round in $(seq -1 "$rounds"); do
  # Each program first, second and last by turns.
  for turn in $(seq 0 $(( ${#order[@]} - 1 ))); do
    key=${order[$(( (turn + round + 3) % ${#order[@]} ))]}
    if [ "$key" = idle ]; then run_idle; else run_setup "$key"; fi
  done
done

# The median of one field (name=value) over the rounds' lines on stdin.
median() {
  sed -n "s/.*\\b$1=\\([0-9.]*\\).*/\\1/p" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print -1; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo
echo "## Start-up under Wine and peak memory, median of $rounds rounds in turns"
printf '%-44s %10s %10s %10s %12s\n' program mapped first settled "VmHWM"
declare -A m
for key in 0 1 idle; do
  [ -n "${figures[$key]:-}" ] || continue
  for field in mapped first settled ready hwm_kib; do
    m[$key-$field]=$(printf '%s' "${figures[$key]}" | median "$field")
  done
done
for i in "${!builds[@]}"; do
  [ -n "${figures[$i]:-}" ] || continue
  printf '%-44s %7.1f ms %7.1f ms %7.1f ms %8.0f KiB\n' "FenwixSetup.exe of ${builds[$i]}" \
    "${m[$i-mapped]}" "${m[$i-first]}" "${m[$i-settled]}" "${m[$i-hwm_kib]}"
done
if [ -n "${figures[idle]:-}" ]; then
  windows_peak=$(printf '%s' "${figures[idle]}" | median peak_working_set_kib)
  printf '%-44s %10s %7.1f ms %10s %8.0f KiB\n' "a program that does nothing (Wine's start)" - "${m[idle-ready]}" - "${m[idle-hwm_kib]}"
  echo "  (its own GetProcessMemoryInfo says PeakWorkingSetSize $windows_peak KiB: under Wine the same counter)"
fi
if [ -n "$against" ] && [ -n "${figures[0]:-}" ] && [ -n "${figures[1]:-}" ]; then
  echo "ratios $build / $against:"
  echo "  first frame $(ratio "${m[0-first]}" "${m[1-first]}"), settled page $(ratio "${m[0-settled]}" "${m[1-settled]}")," \
       "mapped window $(ratio "${m[0-mapped]}" "${m[1-mapped]}"), peak memory $(ratio "${m[0-hwm_kib]}" "${m[1-hwm_kib]}")"
  if [ -n "${figures[idle]:-}" ]; then
    idle_ms=${m[idle-ready]} idle_kib=${m[idle-hwm_kib]}
    echo "  without Wine's start and memory (the idle program's subtracted):" \
         "first frame $(ratio "$(awk -v a="${m[0-first]}" -v b="$idle_ms" 'BEGIN { print a - b }')" \
                              "$(awk -v a="${m[1-first]}" -v b="$idle_ms" 'BEGIN { print a - b }')")," \
         "peak memory $(ratio "$(awk -v a="${m[0-hwm_kib]}" -v b="$idle_kib" 'BEGIN { print a - b }')" \
                              "$(awk -v a="${m[1-hwm_kib]}" -v b="$idle_kib" 'BEGIN { print a - b }')")"
  fi
fi
echo "every round (ms and KiB):"
for key in 0 1 idle; do
  [ -n "${figures[$key]:-}" ] || continue
  if [ "$key" = idle ]; then name="the idle program"; else name=${builds[$key]}; fi
  printf '%s' "${figures[$key]}" | sed "s|^|  $name: |"
done
