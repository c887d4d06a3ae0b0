# Sourced by every script that drives the wizard window with xdotool: the
# demo's click-through, the host and Windows end-to-end checks and the
# UI-thread benchmark. The layout fixes where the controls are; positions here
# are in the window's logical pixels and are scaled by WIZARD_SCALE (1, or
# 1.25, 1.5 and 2 for a display at 120, 144 and 192 DPI). Every wait polls
# for what it waits for, with a limit.
#
#   wizard_wait_window PID [SECONDS]   the visible "Fenwix Installer" window;
#                                      sets WIZARD_WID, X, Y, WIDTH, HEIGHT
#   wizard_click X Y                   a click at logical X, Y, then settle
#   wizard_press X Y                   the same click, without waiting
#   wizard_next / wizard_back / wizard_browse / wizard_close
#   wizard_advance [KEY]               Next (or KEY), again until the page takes it
#   wizard_key KEY...                  keys to the focused window, then settle
#   wizard_settle                      until the window's picture stops changing
#   wizard_shot FILE                   the settled window as a PNG
#   wait_for_file PATH [SECONDS]       a file to appear
#   wait_for_text PATTERN FILE [SECONDS]   a line matching PATTERN (grep -E)
#   wait_for_exit PID [SECONDS]        the process's end; its exit code in EXIT_CODE

WIZARD_SCALE=${WIZARD_SCALE:-1}
WIZARD_TITLE='^Fenwix Installer$'

# Logical pixels of the window to physical ones.
wizard_px() { awk -v v="$1" -v s="$WIZARD_SCALE" 'BEGIN { printf "%d", v * s + 0.5 }'; }

wizard_wait_window() {
  local pid=$1 limit=${2:-30} _
  WIZARD_WID=
  for _ in $(seq $((limit * 10))); do
    WIZARD_WID=$(xdotool search --onlyvisible --name "$WIZARD_TITLE" 2>/dev/null | head -n1)
    [ -n "$WIZARD_WID" ] && break
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -n "$WIZARD_WID" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$WIZARD_WID")"
  wizard_settle
}

# A part of the screen as a PNG: capture_region FILE X Y WIDTH HEIGHT.
capture_region() {
  import -window root -crop "${4}x${5}+${2}+${3}" "$1" 2>/dev/null && mogrify +repage "$1"
}

# Whether two pictures differ by at most a text caret (64 pixels): a caret
# blinks for ever, an animation or a changed page moves thousands of pixels.
same_picture() {
  cmp -s "$1" "$2" && return 0
  local changed
  changed=$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true)
  [ -n "$changed" ] && [ "${changed%.*}" -le 64 ] 2>/dev/null
}

# Returns once two pictures of the region taken 150 ms apart are the same
# (animations over, the last input handled), or after 10 seconds, which is no
# failure: a page with a running progress bar never settles.
settle_region() {
  local before after _
  before=$(mktemp --suffix=.png) after=$(mktemp --suffix=.png)
  capture_region "$before" "$@"
  for _ in $(seq 66); do
    sleep 0.15
    capture_region "$after" "$@"
    same_picture "$before" "$after" && break
    mv "$after" "$before"
  done
  rm -f "$before" "$after"
}

# The window's picture, as the screen shows it.
wizard_capture() { capture_region "$1" "$X" "$Y" "$WIDTH" "$HEIGHT"; }
wizard_settle() { settle_region "$X" "$Y" "$WIDTH" "$HEIGHT"; }

# A click that does not wait for the window to settle, for a page that keeps
# changing (a running installation).
wizard_press() { xdotool mousemove $((X + $(wizard_px "$1"))) $((Y + $(wizard_px "$2"))) click 1; }
wizard_click() {
  wizard_press "$@"
  wizard_settle
}

# Footer buttons: 108 by 36, 12 apart, 24 from the right edge, centred in the
# 64-pixel footer; the close button: 34 wide, 16 from the right edge of the
# 50-pixel title bar; "Browse..." on the Location page.
wizard_next() { wizard_click $((850 - 24 - 54)) $((580 - 32)); }
wizard_back() { wizard_click $((850 - 24 - 108 - 12 - 54)) $((580 - 32)); }
wizard_close() { wizard_click $((850 - 16 - 17)) 25; }
wizard_browse() { wizard_click 755 276; }

# Next once it takes the click (or KEY once it takes the key): after an
# installation the page enables it when the worker's outcome reaches the
# window, which the log shows a moment earlier. Fails when the page never
# changes.
wizard_advance() {
  local before after _
  before=$(mktemp --suffix=.png) after=$(mktemp --suffix=.png)
  wizard_capture "$before"
  for _ in $(seq 40); do
    if [ $# -gt 0 ]; then wizard_key "$1"; else wizard_next; fi
    wizard_capture "$after"
    if ! same_picture "$before" "$after"; then
      rm -f "$before" "$after"
      return 0
    fi
  done
  rm -f "$before" "$after"
  return 1
}

# Through the X server's keyboard to the window that has the input focus, as
# a user's keys arrive (keys sent to a window directly are marked as sent).
wizard_key() {
  xdotool windowfocus --sync "$WIZARD_WID" key --delay 60 "$@"
  wizard_settle
}

wizard_shot() {
  wizard_settle
  wizard_capture "$1"
}

wait_for_file() {
  local _
  for _ in $(seq $((${2:-60} * 10))); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

wait_for_text() {
  local _
  for _ in $(seq $((${3:-60} * 10))); do grep -Eq -- "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

wait_for_exit() {
  local pid=$1 _
  EXIT_CODE=
  for _ in $(seq $((${2:-30} * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && return 1
  EXIT_CODE=0
  wait "$pid" || EXIT_CODE=$?
  return 0
}
