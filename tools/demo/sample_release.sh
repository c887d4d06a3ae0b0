#!/usr/bin/env bash
# The files of a small sample release of Fenwix. Its Fenwix.exe is a script
# that runs on the host and leaves a note in its working folder, so the demo
# shows that the installer really started the installed program.
# Like every release it carries the uninstaller, FenwixUninstaller.exe at the
# top: the program named as the second argument (the host build's
# FenwixUninstaller or the Windows build's FenwixUninstaller.exe).
# Usage: sample_release.sh FOLDER UNINSTALLER
set -euo pipefail
dir=$1 uninstaller=$2
rm -rf "$dir"
mkdir -p "$dir/engine" "$dir/updater" "$dir/resources/locales"
cp "$uninstaller" "$dir/FenwixUninstaller.exe"
cat > "$dir/Fenwix.exe" <<'SCRIPT'
#!/bin/sh
# Stand-in for the Fenwix application on a Linux host.
echo "Fenwix started at $(date '+%Y-%m-%d %H:%M:%S') in $(pwd)${1:+ with $1}" >> fenwix-started.txt
SCRIPT
chmod +x "$dir/Fenwix.exe"
head -c 3145728 /dev/urandom > "$dir/engine/core.dll"
head -c 524288 /dev/urandom > "$dir/engine/render.dll"
head -c 262144 /dev/urandom > "$dir/updater/FenwixUpdater.exe"
printf 'Fenwix sample release\n' > "$dir/resources/readme.txt"
printf 'Willkommen bei Fenwix\n' > "$dir/resources/locales/de.txt"
printf 'Bienvenue dans Fenwix\n' > "$dir/resources/locales/fr.txt"
# Release makers name files with spaces and letters beyond ASCII.
printf 'Read me first\n' > "$dir/resources/Readme FIRST – Grüße.txt"
