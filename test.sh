#!/usr/bin/env bash
# Builds everything and runs every test. On a fresh Debian 12 machine, run as
# root, it first installs whatever packages are missing.
#   ./test.sh             the normal build in build/
#   ./test.sh --sanitize  the same under AddressSanitizer and UBSan, in build-asan/
# The normal run then runs the Windows check (tools/windows_check.sh): the
# Windows layer built with MinGW-w64 in build-mingw/ and tested under Wine; and
# the Windows program: FenwixSetup.exe built in build-windows/
# (tools/windows_program.sh, which first builds libcurl for Windows when its
# cache has none: about a minute, once), installed end to end under Wine
# and Xvfb, and the signed release artefact. The sanitizer run skips both: the
# cross builds are not instrumented, so they would only repeat the normal run.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DFENWIX_SANITIZE=ON)
  # libxkbcommon-x11 reads past a buffer through strndup inside Qt's xcb plugin;
  # that read is not ours to fix, so the interceptor that flags it is off.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_strndup=0"
  export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

fenwix_ensure_packages "${FENWIX_BUILD_PACKAGES[@]}" "${FENWIX_TEST_PACKAGES[@]}" "${FENWIX_WINDOWS_PACKAGES[@]}"
fenwix_runtime_dir

cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir" -j2

# Window tests need a real X server: one private Xvfb for the whole run.
xvfb-run -a -s '-screen 0 1920x1080x24' \
  ctest --test-dir "$build_dir" --output-on-failure -j2 --timeout 300

if [ "$build_dir" = build ]; then
  tools/windows_check.sh "$build_dir"

  echo "== The Windows program"
  tools/windows_program.sh build-windows
  windows_passed=0
  echo "== FenwixSetup.exe end to end under Wine"
  xvfb-run -a -s '-screen 0 1920x1080x24' tests/windows/windows_e2e.sh build-windows
  windows_passed=$((windows_passed + 1))
  echo "== The signed release artefact"
  tests/windows/release_signing.sh
  windows_passed=$((windows_passed + 1))
  echo "Windows: $windows_passed passed, 0 failed"
fi
