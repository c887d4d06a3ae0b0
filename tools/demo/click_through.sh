#!/usr/bin/env bash
# Drives the wizard in an X server with xdotool at the positions the layout
# fixes, saving a screenshot of every page. It waits for the installation by
# watching the folder and the log, never by a fixed pause alone.
# Usage: click_through.sh PROGRAM INSTALL_FOLDER SCREENSHOT_FOLDER
# FENWIX_RUNNER, when set, runs the program (wine for the Windows program).
# Exits with the installer's exit code.
set -euo pipefail
program=$1
install_folder=$2
shots=$3
log="${program%.exe}.log"  # FenwixSetup -> FenwixSetup.log, FenwixSetup.exe too

${FENWIX_RUNNER:-} "$program" &
pid=$!
wid=
for _ in $(seq 300); do
  wid=$(xdotool search --onlyvisible --name '^Fenwix Installer$' 2>/dev/null | head -n1) && [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then
  echo "The installer window did not appear." >&2
  wait "$pid"
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$wid")"

# Footer buttons: 108 by 36, 12 apart, 24 from the right edge, centred in the
# 64-pixel footer at the bottom of the 850 by 580 window.
next_x=$((X + 850 - 24 - 54)); button_y=$((Y + 580 - 32))

shot() {  # let the page's 200 ms fade finish first
  sleep 0.6
  import -window root -crop "850x580+${X}+${Y}" "$shots/$1.png"
}
next() { xdotool mousemove "$next_x" "$button_y" click 1; }

shot 0-welcome
next; shot 1-location
next
# The Preview page shows the components once the prefetch has answered.
sleep 1.5; shot 2-preview
next
for _ in $(seq 600); do
  [ -e "$install_folder/.fenwix_manifest.json" ] && break
  grep -q ' ERROR ' "$log" 2>/dev/null && break
  sleep 0.1
done
sleep 1; shot 3-installation
next; shot 4-finished
next
wait "$pid"
