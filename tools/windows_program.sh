#!/usr/bin/env bash
# Builds the Windows program: FenwixSetup.exe, one static executable with
# libcurl linked in, and FenwixUninstaller.exe, which every release carries,
# in build-windows/ (or BUILD_DIR), together with what its end-to-end check
# under Wine needs (the installer with local download bases, the sample
# release's Fenwix.exe, a reader of registry and links).
#   tools/windows_program.sh [BUILD_DIR] [-- CMAKE_ARGS...]
# libcurl comes from tools/windows_deps.sh: from its cache in seconds, or
# built first (about a minute, once).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows
if [ $# -gt 0 ] && [ "$1" != -- ]; then build=$1; shift; fi
[ "${1:-}" = -- ] && shift

if ! tools/windows_deps.sh --check; then
  echo "libcurl 7.88.1, built for Windows, is not in the cache yet."
  echo "Building it now: about a minute, once; later runs take seconds."
fi
prefixes=$(tools/windows_deps.sh)
curl=$(sed -n 's/^FENWIX_CURL_PREFIX=//p' <<< "$prefixes")

# A build folder configured against another recipe's prefix would go on
# finding that libcurl through its cache: configure it afresh. Its end-to-end
# port stays unless the caller names one: two checkouts on one machine would
# otherwise both fall back to the default.
fresh=()
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "FENWIX_WINDOWS_DEPS_PREFIXES:UNINITIALIZED=$curl" "$build/CMakeCache.txt"; then
  fresh=(--fresh)
  port=$(sed -n 's/^FENWIX_WINDOWS_E2E_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
  [ -n "$port" ] && fresh+=(-DFENWIX_WINDOWS_E2E_PORT="$port")
fi
# No release keys unless the caller names them (the release command does): a
# key file that an earlier release build named may be gone since.
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DFENWIX_BUILD_TESTS=OFF -DFENWIX_WINDOWS_DEPS_PREFIXES="$curl" -DFENWIX_RELEASE_KEYS= "$@" >/dev/null
cmake --build "$build" -j2 --target FenwixSetup FenwixUninstaller FenwixSetup_e2e fenwix_sample_app windows_inspect
