#!/usr/bin/env bash
# Runs inside a private X server: starts the installer, saves a screenshot of
# its window and closes it with its own close button.
set -euo pipefail
run_dir=$1
HOME="$run_dir/home" "$run_dir/FenwixSetup" &
pid=$!
wid=
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^Fenwix Installer$' 2>/dev/null | head -n1) && [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then
  echo "The installer window did not appear." >&2
  wait "$pid" || exit $?
  exit 1
fi
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$run_dir/screenshots/welcome.png"
echo "Screenshot: $run_dir/screenshots/welcome.png"
xdotool mousemove $((X + WIDTH - 16 - 17)) $((Y + 25)) click 1
wait "$pid"
