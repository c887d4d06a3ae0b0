#!/usr/bin/env bash
# How busy the UI thread is while the wizard installs many small files: the
# real program under Xvfb against nginx, clicked through with xdotool; the UI
# thread's CPU time (utime + stime of the main thread in /proc) over the wall
# time of the installation, and the number of lines shown.
#   bench/ui_thread.sh DEMO_BUILD_DIR [FILES] [PORT]
# DEMO_BUILD_DIR is a build configured like ./run.sh's build-demo (local bases,
# its CA in .run/ca); the port must be the one it was built for.
set -euo pipefail
build=${1:?usage: bench/ui_thread.sh DEMO_BUILD_DIR [FILES] [PORT]}
files=${2:-1000}
port=${3:-48443}
root="$(cd "$(dirname "$0")/.." && pwd)"
tools="$root/tools/demo"
source "$tools/wizard.sh"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$@"
fi
work=$(mktemp -d)
trap '"$tools/serve.sh" stop "$work/server" 2>/dev/null; kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
pid=
mkdir -p "$work/release/data" "$work/home"
for i in $(seq -w 1 "$files"); do head -c 1024 /dev/urandom > "$work/release/data/f$i.bin"; done
printf '#!/bin/sh\n' > "$work/release/Fenwix.exe"
"$build/bin/fenwix_make_release" --uninstaller "$build/bin/FenwixUninstaller" 1.0.0 "https://127.0.0.1:$port/files/app/" \
  "https://127.0.0.1:$port/fenwix/fenwix-releases/releases/latest/download/" "$work/release" "$work/server/www" >/dev/null
"$tools/serve.sh" start "$work/server" "$port" "$root/.run/ca"
cp "$build/bin/FenwixSetup" "$work/"
HOME="$work/home" "$work/FenwixSetup" & pid=$!
wizard_wait_window "$pid" 15 || { echo "no wizard window" >&2; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat"; }
wizard_next; wizard_next
# The prefetch probes every file's size first.
wait_for_text 'Manifest .* lists ' "$work/FenwixSetup.log" 120 || { echo "no plan" >&2; exit 1; }
before=$(ticks); start=$(date +%s.%N)
xdotool mousemove $((X + 850 - 24 - 54)) $((Y + 580 - 32)) click 1   # Install, without waiting for the page
folder="$work/home/.local/share/Fenwix"
wait_for_text 'Installation complete' "$work/FenwixSetup.log" 300 || { echo "the installation did not complete" >&2; exit 1; }
after=$(ticks); end=$(date +%s.%N)
hz=$(getconf CLK_TCK)
awk -v f="$files" -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v hz="$hz" 'BEGIN {
  wall = e - s; busy = (a - b) / hz
  printf "install of %d small files: %.2f s wall, UI thread busy %.2f s = %.1f%% (%.0f ms per second of install)\n",
         f, wall, busy, 100 * busy / wall, 1000 * busy / wall
}'
