#!/usr/bin/env bash
# Builds Fenwix Setup and starts it. With a display the wizard opens on it;
# without one it runs in a private X server, a screenshot of the window is
# saved and the window is closed again.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
fenwix_ensure_packages "${FENWIX_BUILD_PACKAGES[@]}" "${FENWIX_TEST_PACKAGES[@]}"
fenwix_runtime_dir

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target FenwixSetup

# The program logs next to itself: run a copy in a folder of its own.
run_dir="$PWD/.run"
rm -rf "$run_dir" && mkdir -p "$run_dir/home" "$run_dir/screenshots"
cp build/bin/FenwixSetup "$run_dir/"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  HOME="$run_dir/home" "$run_dir/FenwixSetup" && status=0 || status=$?
else
  xvfb-run -a -s '-screen 0 1920x1080x24' tools/demo_without_display.sh "$run_dir" && status=0 || status=$?
fi
echo "Fenwix Setup ended with exit code $status."
[ -e "$run_dir/FenwixSetup.log" ] && echo "Log: $run_dir/FenwixSetup.log"
exit "$status"
