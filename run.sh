#!/usr/bin/env bash
# Builds Fenwix Setup and runs it against a local sample release, so nothing
# leaves this machine and nothing of yours is touched:
#  - the program is built a second time (build-demo/) with both download bases
#    on https://127.0.0.1:$PORT, a throw-away certificate authority and a
#    throw-away release key, so it installs only releases signed with it;
#  - a sample release is made and signed with the maker's tool and served by
#    nginx;
#  - the wizard runs with HOME pointing into .run/home.
# With a display you click through it yourself. Without one it runs in a
# private X server, is clicked through page by page, and a screenshot of every
# page is saved.
#
#   ./run.sh             the Linux build of the installer
#   ./run.sh --windows   FenwixSetup.exe, the Windows program, under Wine, as a
#                        Windows user sees it (tools/windows_demo.sh)
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
if [ "${1:-}" = --windows ]; then
  exec tools/windows_demo.sh
fi
fenwix_ensure_packages "${FENWIX_BUILD_PACKAGES[@]}" "${FENWIX_TEST_PACKAGES[@]}"
fenwix_runtime_dir

port=${FENWIX_DEMO_PORT:-48443}
run_dir="$PWD/.run"
rm -rf "$run_dir/server" "$run_dir/home" "$run_dir/screenshots" "$run_dir/FenwixSetup" "$run_dir/FenwixSetup.log"
mkdir -p "$run_dir/home" "$run_dir/screenshots"
tools/demo/make_ca.sh "$run_dir/ca"
# A new key for every demo: the installer built now trusts only this one.
rm -rf "$run_dir/keys"
tools/demo/make_release_key.sh "$run_dir/keys"

primary="https://127.0.0.1:$port/files/app/"
release="https://127.0.0.1:$port/fenwix/fenwix-releases/releases/latest/download/"
echo "Building the demo installer (build-demo/) for $primary ..."
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENWIX_BUILD_TESTS=OFF \
  -DFENWIX_PRIMARY_BASE="$primary" -DFENWIX_RELEASE_BASE="$release" \
  -DFENWIX_CA_BUNDLE="$run_dir/ca/ca.pem" -DFENWIX_RELEASE_KEYS="$run_dir/keys/release-key.pub.pem" >/dev/null
cmake --build build-demo -j2 --target FenwixSetup FenwixUninstaller fenwix_make_release | grep -v '^\[' || true

tools/demo/sample_release.sh "$run_dir/release" build-demo/bin/FenwixUninstaller
build-demo/bin/fenwix_make_release --sign "$run_dir/keys/release-key.pem" \
  1.0.0 "$primary" "$release" "$run_dir/release" "$run_dir/server/www"
tools/demo/serve.sh start "$run_dir/server" "$port" "$run_dir/ca"
trap 'tools/demo/serve.sh stop "$run_dir/server"' EXIT

# The program logs next to itself: it runs as a copy in .run/.
cp build-demo/bin/FenwixSetup "$run_dir/"
export HOME="$run_dir/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
folder="$HOME/.local/share/Fenwix"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$run_dir/FenwixSetup" && status=0 || status=$?
else
  xvfb-run -a -s '-screen 0 1920x1080x24' \
    tools/demo/click_through.sh "$run_dir/FenwixSetup" "$folder" "$run_dir/screenshots" && status=0 || status=$?
fi

echo
echo "Fenwix Setup ended with exit code $status."
if compgen -G "$run_dir/screenshots/*.png" >/dev/null; then
  echo "Screenshots:       $run_dir/screenshots/"
fi
echo "Installed files:   $folder"
echo "Registry (HKCU):   $HOME/.config/fenwix-host-registry/HKEY_CURRENT_USER.reg"
echo "Shortcuts:         $HOME/Desktop/Fenwix.lnk"
echo "                   $HOME/.config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk"
[ -e "$folder/fenwix-started.txt" ] && echo "Fenwix.exe ran:    $(cat "$folder/fenwix-started.txt")"
[ -e "$run_dir/FenwixSetup.log" ] && echo "Log (kept because something went wrong): $run_dir/FenwixSetup.log"
exit "$status"
