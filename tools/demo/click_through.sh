#!/usr/bin/env bash
# Drives the wizard in an X server with xdotool at the positions the layout
# fixes, saving a screenshot of every page. It waits for the installation by
# watching the folder and the log, never by a fixed pause.
# Usage: click_through.sh PROGRAM INSTALL_FOLDER SCREENSHOT_FOLDER
# FENWIX_RUNNER, when set, runs the program (wine for the Windows program).
# Exits with the installer's exit code.
set -euo pipefail
program=$1
install_folder=$2
shots=$3
log="${program%.exe}.log"  # FenwixSetup -> FenwixSetup.log, FenwixSetup.exe too
source "$(dirname "$0")/wizard.sh"

${FENWIX_RUNNER:-} "$program" &
pid=$!
if ! wizard_wait_window "$pid" 60; then
  echo "The installer window did not appear." >&2
  wait "$pid"
  exit 1
fi

wizard_shot "$shots/0-welcome.png"
wizard_next; wizard_shot "$shots/1-location.png"
wizard_next
# The Preview page shows the components once the prefetch has answered.
wait_for_text 'Manifest .* lists |Could not fetch the install manifest' "$log" 20 || true
wizard_shot "$shots/2-preview.png"
wizard_next
wait_for_file "$install_folder/.fenwix_manifest.json" 60 || wait_for_text ' ERROR ' "$log" 1 || true
wizard_shot "$shots/3-installation.png"
wizard_next; wizard_shot "$shots/4-finished.png"
wizard_next
wait_for_exit "$pid" 60 || { echo "The installer did not end after Finish." >&2; exit 1; }
exit "$EXIT_CODE"
