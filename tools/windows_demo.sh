#!/usr/bin/env bash
# The Windows demo (./run.sh --windows): FenwixSetup.exe, the Windows program,
# under Wine in a fresh prefix that says Windows 10, against a local sample
# release whose Fenwix.exe is a real Windows program. Nothing leaves this
# machine and nothing of yours is touched: the prefix and its home are in
# .run/windows/.
#  - builds the Windows program (tools/windows_program.sh; the first time also
#    libcurl for Windows, about a minute) and the maker's release tool;
#  - serves the sample release with nginx on https://localhost, with the
#    throw-away CA that this build of the program trusts;
#  - with a display you click through the wizard yourself; without one it runs
#    in a private X server, is clicked through, and every page is saved in
#    .run/windows/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/wine_prefix.sh

# The wizard itself, in a fresh prefix: `tools/windows_demo.sh --wizard FOLDER`
# is how the demo runs it inside a private X server.
run_wizard() {
  local demo=$1 folder
  echo "Making a Wine prefix (Windows 10) in $demo/wine ..."
  fenwix_new_wine_prefix "$demo/wine"
  folder=$(fenwix_unix_path "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')\\Fenwix")
  echo "$folder" > "$demo/install-folder"
  if [ -z "${FENWIX_CLICK_THROUGH:-}" ]; then
    wine "$demo/FenwixSetup.exe"
  else
    FENWIX_RUNNER=wine tools/demo/click_through.sh "$demo/FenwixSetup.exe" "$folder" "$demo/screenshots"
  fi
}
if [ "${1:-}" = --wizard ]; then
  run_wizard "$2"
  exit
fi

source tools/packages.sh
fenwix_ensure_packages "${FENWIX_BUILD_PACKAGES[@]}" "${FENWIX_TEST_PACKAGES[@]}" "${FENWIX_WINDOWS_PACKAGES[@]}"
fenwix_runtime_dir
repo=$PWD

echo "Building the Windows program (build-windows/) and the release tool (build-demo/) ..."
tools/windows_program.sh build-windows
# The release tool needs no key built in; naming one that exists keeps the
# configure from looking for ./run.sh's throw-away key, which may be gone.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENWIX_BUILD_TESTS=OFF \
  -DFENWIX_RELEASE_KEYS="$(sed -n 's/^FENWIX_WINDOWS_E2E_KEY:[A-Z]*=//p' build-windows/CMakeCache.txt)/release-key.pub.pem" \
  >/dev/null
cmake --build build-demo -j2 --target fenwix_make_release | grep -v '^\[' || true

cache_value() { sed -n "s/^$1:[A-Z]*=//p" build-windows/CMakeCache.txt; }
port=$(cache_value FENWIX_WINDOWS_E2E_PORT)
ca=$(cache_value FENWIX_WINDOWS_E2E_CA)
# The program trusts this throw-away release key; the sample release is signed with it.
key=$(cache_value FENWIX_WINDOWS_E2E_KEY)
demo="$repo/.run/windows"
# A previous demo's prefix may still have its server running.
[ -d "$demo/wine/prefix" ] && WINEPREFIX="$demo/wine/prefix" wineserver -k >/dev/null 2>&1 || true
rm -rf "$demo"
mkdir -p "$demo/screenshots"
tools/demo/make_ca.sh "$ca"

tools/demo/sample_release.sh "$demo/release" build-windows/bin/FenwixUninstaller.exe
cp build-windows/bin/sample/Fenwix.exe "$demo/release/Fenwix.exe"
primary="https://localhost:$port/files/app/"
release="https://localhost:$port/fenwix/fenwix-releases/releases/latest/download/"
build-demo/bin/fenwix_make_release --sign "$key/release-key.pem" 1.0.0 "$primary" "$release" "$demo/release" "$demo/server/www"
tools/demo/serve.sh start "$demo/server" "$port" "$ca"
trap 'tools/demo/serve.sh stop "$demo/server"; WINEPREFIX="$demo/wine/prefix" wineserver -k >/dev/null 2>&1 || true' EXIT

# The program logs next to itself: it runs as a copy in .run/windows/.
cp build-windows/bin/e2e/FenwixSetup.exe "$demo/"
if [ -n "${DISPLAY:-}" ]; then
  run_wizard "$demo" && status=0 || status=$?
else
  FENWIX_CLICK_THROUGH=1 xvfb-run -a -s '-screen 0 1920x1080x24' tools/windows_demo.sh --wizard "$demo" \
    && status=0 || status=$?
fi

folder=$(cat "$demo/install-folder" 2>/dev/null || echo "?")
echo
echo "FenwixSetup.exe ended with exit code $status."
if compgen -G "$demo/screenshots/*.png" >/dev/null; then
  echo "Screenshots:       $demo/screenshots/"
fi
echo "Installed files:   $folder"
echo "Wine prefix:       $demo/wine/prefix (registry: user.reg)"
[ -e "$folder/fenwix-started.txt" ] && echo "Fenwix.exe ran:    $(cat "$folder/fenwix-started.txt")"
[ -e "$demo/FenwixSetup.log" ] && echo "Log (kept because something went wrong): $demo/FenwixSetup.log"
exit "$status"
