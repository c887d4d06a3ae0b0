#!/usr/bin/env bash
# Builds the Windows program: FenwixSetup.exe, one static executable with Qt
# and libcurl linked in, and FenwixUninstaller.exe, which every release
# carries, in build-windows/ (or BUILD_DIR), together with what
# its end-to-end check under Wine needs (the installer with local download
# bases, the sample release's Fenwix.exe, a reader of registry and links) and
# the start-up probes for bench/windows.sh.
#   tools/windows_program.sh [BUILD_DIR] [-- CMAKE_ARGS...]
# The dependencies come from tools/windows_deps.sh: from its cache in seconds,
# or built first (about 15 minutes on 2 cores, once).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows
if [ $# -gt 0 ] && [ "$1" != -- ]; then build=$1; shift; fi
[ "${1:-}" = -- ] && shift

if ! tools/windows_deps.sh --check; then
  echo "The Windows dependencies (Qt 6.4.2 and libcurl 7.88.1, built for Windows) are not in the cache yet."
  echo "Building them now: about 15 minutes on 2 cores and 8 GB of disk, once; later runs take seconds."
fi
prefixes=$(tools/windows_deps.sh)
qt=$(sed -n 's/^FENWIX_QT_PREFIX=//p' <<< "$prefixes")
curl=$(sed -n 's/^FENWIX_CURL_PREFIX=//p' <<< "$prefixes")

# A build folder configured against another recipe's prefixes would go on
# finding that Qt through its cache: configure it afresh.
fresh=()
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "FENWIX_WINDOWS_DEPS_PREFIXES:UNINITIALIZED=$qt;$curl" "$build/CMakeCache.txt"; then
  fresh=(--fresh)
fi
# No release keys unless the caller names them (the release command does): a
# key file that an earlier release build named may be gone since.
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DFENWIX_BUILD_TESTS=OFF -DFENWIX_WINDOWS_DEPS_PREFIXES="$qt;$curl" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DFENWIX_RELEASE_KEYS= "$@" >/dev/null
cmake --build "$build" -j2 --target FenwixSetup FenwixUninstaller FenwixSetup_e2e fenwix_sample_app windows_inspect
