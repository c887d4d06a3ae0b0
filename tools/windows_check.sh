#!/usr/bin/env bash
# The Windows check: builds the Windows layer and every unit that needs no Qt,
# libcurl, OpenSSL or ICU with MinGW-w64 in build-mingw/, and runs their tests
# under Wine in a prefix made fresh for this run. ./test.sh runs it after the
# host build, whose registry file it needs for the cross-check of the layers.
#   tools/windows_check.sh [HOST_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
host_build=${1:-build}
cross=build-mingw
toolchain="$PWD/cmake/mingw-w64.cmake"
gtest_prefix="$PWD/$cross/googletest"

# GoogleTest from Debian's sources, built once with the same compiler.
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$cross/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
  cmake --build "$cross/googletest-build" --target install >/dev/null
fi
# Light optimisation: compiling is most of this check's time (fmt is
# header-only here). Not -O0: MinGW's libstdc++ 12 then links
# std::type_info::operator== twice in C++23 mode.
cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DFENWIX_BUILD_UI=OFF -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
cmake --build "$cross" -j2

export WINEPREFIX="$PWD/$cross/wineprefix" WINEDEBUG=-all
# With a display, the real message box of the crash test would wait for a click.
unset DISPLAY WAYLAND_DISPLAY
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
echo "Creating a fresh Wine prefix in $WINEPREFIX"
cmake/wine-run.sh cmd /c exit >/dev/null 2>&1

# The host layer's file of the install that the registry test also writes.
"$host_build/bin/host_registry_export" "$PWD/$cross/crosscheck"
host_file="$PWD/$cross/crosscheck/fenwix-host-registry/HKEY_CURRENT_USER.reg"
# A new prefix maps Z: to the Unix root.
export FENWIX_HOST_REG_FILE="Z:${host_file//\//\\}"

# One real message box, on a private X server. Wine's desktop takes its
# display when the server starts, so the server starts again for it and once
# more, without a display, for the rest.
wineserver -k >/dev/null 2>&1 || true
FENWIX_REAL_MESSAGE_BOX=1 xvfb-run -a cmake/wine-run.sh "$cross/bin/system_win32_test.exe" \
  --gtest_filter='RealMessageBox.*' --gtest_brief=1
wineserver -k >/dev/null 2>&1 || true
cmake/wine-run.sh cmd /c exit >/dev/null 2>&1

# Links planted in a folder, which Wine cannot make itself: a Unix link to a
# folder, which Wine shows as a reparse point.
links="$PWD/$cross/links"
rm -rf "$links"
mkdir -p "$links/folder/real" "$links/outside"
ln -s ../outside "$links/folder/bin"
export FENWIX_LINK_FIXTURE="Z:${links//\//\\}\\folder"
# The same for the uninstaller: an installation whose engine folder leads out.
mkdir -p "$links/uninstall/Fenwix" "$links/uninstall/outside"
ln -s ../outside "$links/uninstall/Fenwix/engine"
export FENWIX_UNINSTALL_LINK_FIXTURE="Z:${links//\//\\}\\uninstall"
# A folder swapped for a link while a file in it is checked for removal: the
# link waits beside the installation's folders for the test to move it in.
for who in installer uninstaller; do
  mkdir -p "$links/swap-$who/Fenwix" "$links/swap-$who/victim"
  ln -s ../victim "$links/swap-$who/Fenwix/planted"
done
export FENWIX_SWAP_FIXTURE="Z:${links//\//\\}"

# A test that fails is run once more: now and then Wine ends a freshly started
# program before it prints anything (seen once in a few hundred runs, with no
# output at all). A real fault fails both times.
ctest --test-dir "$cross" --output-on-failure -j2 --timeout 120 --repeat until-pass:2 -LE 'wine_display|wine_scaled'

# The window and the toolkit's event loop need a display: a private X server
# as large as a 200 % laptop's, so the window fits at every scale. Wine reads
# the display's scale when its server starts, so the server starts afresh
# for each one; the window's suite runs at each, the toolkit's at 100 %.
for dpi in 96 120 144 192; do
  labels=wine_scaled
  [ "$dpi" = 96 ] && labels='wine_display|wine_scaled'
  wineserver -k >/dev/null 2>&1 || true
  FENWIX_EXPECT_DPI=$dpi FENWIX_SCREEN_SIZE=3840x2160 xvfb-run -a -s '-screen 0 3840x2160x24' bash -c '
    cmake/wine-run.sh reg add "HKCU\Control Panel\Desktop" /v LogPixels /t REG_DWORD /d "$FENWIX_EXPECT_DPI" /f >/dev/null 2>&1
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    echo "The window at $FENWIX_EXPECT_DPI DPI"
    ctest --test-dir "$0" --output-on-failure --timeout 300 --repeat until-pass:2 -L "$1"
    status=$?
    wineserver -k >/dev/null 2>&1 || true
    exit $status' "$cross" "$labels"
done

