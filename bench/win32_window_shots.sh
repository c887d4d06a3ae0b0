#!/usr/bin/env bash
# Screenshots of the Windows window (tests/ui/win32/window_show.cpp) with the
# states that tests/windows/windows_e2e.sh photographs the shipped program in,
# and how many pixels differ from those pictures, page by page. Not a test:
# it prints figures only. The pointer rests where the end-to-end check left
# it (on the close button for the first page, on Next for the others), so the
# same buttons show their hover colour.
#   bench/win32_window_shots.sh MINGW_BUILD REFERENCE_FOLDER OUT_FOLDER
# MINGW_BUILD is the Windows check's build (build-mingw); REFERENCE_FOLDER
# holds windows_e2e.sh's screenshots (0-welcome.png ... 4-finished.png).
# Each page at 96, 120, 144 and 192 DPI (the check's files dpi120-*.png and
# so on). DISPLAY must name an X server large enough for the window at 200 %
# (xvfb-run -a -s '-screen 0 3840x2160x24').
# FENWIX_SHOT_DPIS="96" limits the run to the scales named.
set -euo pipefail
build=$(cd "$1" && pwd)
reference=$(cd "$2" && pwd)
out=$3
repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/tools/wine_prefix.sh"
source "$repo/tools/demo/wizard.sh"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fenwix_new_wine_prefix "$work/wine"
program="$build/bin/win32_window_show.exe"

# What the end-to-end check's run showed on each page: its sample release,
# the free space it read, the last status lines of its installation.
path='C:\users\root\AppData\Local\Fenwix'
sizes=(required=6.1\ MB available=72.6\ GB total=6.1\ MB)
rows=("row=Fenwix Core|2.3 MB" "row=Fenwix Engine|3.5 MB" "row=Fenwix Updater|256.0 KB")
lines=()
for i in $(seq 1 30); do lines+=("line=Downloading earlier file $i..."); done
lines+=("line=Verifying resources/Readme FIRST – Grüße.txt..." "line=Downloading resources/locales/de.txt..."
        "line=Verifying resources/locales/de.txt..." "line=Downloading resources/locales/fr.txt..."
        "line=Verifying resources/locales/fr.txt..." "line=Downloading resources/readme.txt..."
        "line=Verifying resources/readme.txt..." "line=Downloading updater/FenwixUpdater.exe..."
        "line=Verifying updater/FenwixUpdater.exe..." "line=Installing files..." "line=Writing manifest..."
        "line=Registering Fenwix with Add or Remove Programs..." "line=Creating desktop shortcut..."
        "line=Adding Fenwix to the Start Menu..." "line=Installation complete.")
shot_page() {
  local name=$1 page=$2 rest_x=$3 rest_y=$4
  shift 4
  wine "$program" "$page" "path=$path" "$@" & local pid=$!
  wizard_wait_window "$pid" 60 || { echo "$name: no window"; return 1; }
  xdotool mousemove $((X + $(wizard_px "$rest_x"))) $((Y + $(wizard_px "$rest_y")))
  wizard_shot "$out/$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
next_x=$((850 - 24 - 54)) next_y=$((580 - 32))
names=()
for dpi in ${FENWIX_SHOT_DPIS:-96 120 144 192}; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  WIZARD_SCALE=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
  prefix=
  # The check's first picture at 100 % follows a click on the close button;
  # at the other scales the pointer is elsewhere.
  welcome_x=$((850 - 16 - 17)) welcome_y=25
  if [ "$dpi" != 96 ]; then prefix=dpi$dpi- welcome_x=500 welcome_y=400; fi
  shot_page "${prefix}0-welcome" 0 $welcome_x $welcome_y
  shot_page "${prefix}1-location" 1 $next_x $next_y "${sizes[@]}"
  shot_page "${prefix}2-preview" 2 $next_x $next_y "${sizes[@]}" "${rows[@]}"
  shot_page "${prefix}3-installation" 3 $next_x $next_y "${sizes[@]}" "${rows[@]}" "${lines[@]}" progress=1 finished=1 succeeded=1
  shot_page "${prefix}4-finished" 4 $next_x $next_y "${sizes[@]}" "${rows[@]}" progress=1 finished=1 succeeded=1
  for page in 0-welcome 1-location 2-preview 3-installation 4-finished; do names+=("$prefix$page"); done
done
mkdir -p "$work/reference" "$out/diff"
for name in "${names[@]}"; do
  cp "$reference/$name.png" "$work/reference/"
done
echo "Exact (every level counts):"
"$repo/bench/page_diff.sh" "$work/reference" "$out" "$out/diff" || true
echo "Differing by more than 10% of the range (text and edges, not rounding):"
for name in "${names[@]}"; do
  echo "$name.png: $(compare -fuzz 10% -metric AE "$work/reference/$name.png" "$out/$name.png" "$out/diff/$name-fuzz10.png" 2>&1 | cut -d' ' -f1) pixels"
done
