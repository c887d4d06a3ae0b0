#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest and gtest_discover_tests.
#
# Wine's background services (wineserver and the processes wineboot starts)
# inherit the standard streams of whoever starts them first. Started from a
# test, they keep CTest's output pipes open and CTest waits for them, so every
# test hangs or takes seconds. They are started here once, detached from every
# stream, before the program itself runs.
set -euo pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
if ! wineserver -k0 </dev/null >/dev/null 2>&1; then
  # The server wants its prefix folder to exist; wineboot fills it.
  mkdir -p "${WINEPREFIX:-$HOME/.wine}"
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine wineboot </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
