#!/usr/bin/env bash
# The real installer in a real X server: the window opens frameless at
# 850 by 580, centred on the screen; its close button ends the run with exit
# code 0 and leaves no log behind.
set -u
program=$1
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
  echo "SKIPPED: needs an X display and xdotool"
  exit 77
fi
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$program" "$work/FenwixSetup"
HOME="$work" "$work/FenwixSetup" &
pid=$!
wid=
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^Fenwix Installer$' 2>/dev/null | head -n1)
  [ -n "$wid" ] && break
  sleep 0.1
done
fail() { echo "FAIL: $*"; exit 1; }
[ -n "$wid" ] || fail "no visible window titled 'Fenwix Installer'"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$wid")"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
[ "$WIDTH" = 850 ] && [ "$HEIGHT" = 580 ] || fail "window is ${WIDTH}x${HEIGHT}"
expect_x=$(( (screen_w - 850) / 2 )); expect_y=$(( (screen_h - 580) / 2 ))
[ "$X" = "$expect_x" ] && [ "$Y" = "$expect_y" ] || fail "window at $X,$Y, expected $expect_x,$expect_y"
# The close button: 34 by 34, 16 pixels from the right end of the 50-pixel title bar.
xdotool mousemove $((X + 850 - 16 - 17)) $((Y + 25)) click 1
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after the close button"
wait "$pid"; code=$?
[ "$code" = 0 ] || fail "exit code $code"
[ ! -e "$work/FenwixSetup.log" ] || fail "a clean run left its log: $(cat "$work/FenwixSetup.log")"
echo "PASS: 850x580 at $X,$Y; closed with exit code 0 and no log"
