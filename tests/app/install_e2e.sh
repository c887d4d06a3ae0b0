#!/usr/bin/env bash
# The real installer in a real X server against a real HTTPS download host
# (nginx on 127.0.0.1 with a throw-away CA), driven with xdotool at the
# positions the layout fixes. The program holds the public half of KEY_FOLDER's
# release key, and every release here is signed with it.
# Usage: install_e2e.sh PROGRAM MAKE_RELEASE PORT CA_FOLDER KEY_FOLDER UNINSTALLER
set -Eeuo pipefail
program=$1 release_tool=$2 port=$3 ca=$4 key=$5 uninstaller=$6
make_release() { "$release_tool" --sign "$key/release-key.pem" "$@"; }
here="$(cd "$(dirname "$0")" && pwd)"
tools="$(cd "$here/../../tools/demo" && pwd)"
source "$tools/wizard.sh"
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v nginx >/dev/null; then
  echo "SKIPPED: needs an X display, xdotool and nginx"
  exit 77
fi
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  "$tools/serve.sh" stop "$work/server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND exited with $?"' ERR
fail() {
  echo "FAIL: $*"
  [ -n "${run:-}" ] && [ -e "$run/FenwixSetup.log" ] && cat "$run/FenwixSetup.log"
  exit 1
}

"$tools/make_ca.sh" "$ca" || fail "no CA"
"$tools/sample_release.sh" "$work/release" "$uninstaller"
primary="https://127.0.0.1:$port/files/app/"
release="https://127.0.0.1:$port/fenwix/fenwix-releases/releases/latest/download/"
make_release 1.2.3 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null || fail "no release"
"$tools/serve.sh" start "$work/server" "$port" "$ca" || fail "nginx did not start: $(cat "$work/server/error.log" 2>/dev/null)"

echo "- a signed release expires after 30 days unless the maker says otherwise; a sequence leaves room for later ones"
python3 - "$work/server/www/files/app/windows/manifest.json" <<'PY' || fail "the release's expiry"
import datetime, json, sys
expires = json.load(open(sys.argv[1]))["expires"]
left = datetime.datetime.strptime(expires, "%Y-%m-%dT%H:%M:%SZ") - datetime.datetime.utcnow()
if not datetime.timedelta(days=29, hours=23) < left <= datetime.timedelta(days=30):
    sys.exit(f"expires {expires}, {left} from now")
PY
said=$(make_release --no-expires 1.2.3 "$primary" "$release" "$work/release" "$work/unexpiring" 2>&1) \
  || fail "--no-expires: $said"
grep -q 'WARNING: --no-expires' <<< "$said" || fail "--no-expires said nothing: $said"
! grep -q '"expires"' "$work/unexpiring/files/app/windows/manifest.json" || fail "--no-expires wrote an expiry"
! make_release --sequence 18446744073709551615 1.2.3 "$primary" "$release" "$work/release" "$work/endless" \
  >/dev/null 2>&1 || fail "a sequence with no room after it was signed"

# Each run: a fresh home, a fresh copy of the program (its log goes beside it).
new_run() {
  run="$work/run$1"
  mkdir -p "$run/home" "$run/shots"
  cp "$program" "$run/FenwixSetup"
  export HOME="$run/home" XDG_RUNTIME_DIR="$run/home"
  unset XDG_DATA_HOME XDG_CONFIG_HOME
  folder="$HOME/.local/share/Fenwix"
}
start() {
  "$run/FenwixSetup" & pid=$!
  wizard_wait_window "$pid" 15 || fail "no visible window titled 'Fenwix Installer'"
}
# The preview page once the prefetch has answered.
to_preview() {
  wizard_next; wizard_next
  wait_for_text 'Manifest .* lists ' "$run/FenwixSetup.log" 20 || fail "the plan did not arrive"
}
# Focus starts on Next: Shift+Tab reaches the Start Menu box, Space clears it,
# Enter on the box is Next, Enter in the folder field too, and on Install.
install_with_keys() {
  wizard_key shift+Tab space
  wizard_key Return
  wizard_key Return
  wait_for_text 'Manifest .* lists ' "$run/FenwixSetup.log" 20 || fail "the plan did not arrive"
  wizard_key Return
}
expect_release_installed() {  # every file as the release has it, no staging file left
  local file
  for file in Fenwix.exe engine/core.dll engine/render.dll updater/FenwixUpdater.exe resources/readme.txt; do
    cmp -s "$work/release/$file" "$folder/$file" || fail "$1: $file differs from the release"
  done
  [ -z "$(find "$folder" -name '*.tmp' -o -name '*.bak')" ] || fail "$1: temporary files left"
}
finish() {  # the program's end, which must come with exit code 0
  wait_for_exit "$pid" 10 || fail "$1: still running"
  pid=
  [ "$EXIT_CODE" = 0 ] || fail "$1: exit code $EXIT_CODE"
}

echo "- the window opens centred, 850 by 580, and its close button ends the run cleanly"
new_run 1
start
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
[ "$WIDTH" = 850 ] && [ "$HEIGHT" = 580 ] || fail "window is ${WIDTH}x${HEIGHT}"
[ "$X" = $(((screen_w - 850) / 2)) ] && [ "$Y" = $(((screen_h - 580) / 2)) ] || fail "window at $X,$Y"
wait_for_text 'Manifest .* lists ' "$run/FenwixSetup.log" 20 || fail "the plan did not arrive"
wizard_close
finish "after close"
[ ! -e "$run/FenwixSetup.log" ] || fail "a clean run left its log: $(cat "$run/FenwixSetup.log")"

echo "- a full install with the keyboard alone ends with every file, the records, the link asked for, the launch and no log"
new_run 2
start
install_with_keys
wait_for_file "$folder/.fenwix_manifest.json" || fail "nothing was installed"
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 20 || fail "the installation did not complete"
wizard_advance Return || fail "Enter did not leave the Installation page"
wizard_key Return
finish "after Finish"
expect_release_installed "the keyboard install"
grep -q '"version": "1.2.3"' "$folder/.fenwix_manifest.json" || fail "local manifest"
iconv -f UTF-16LE -t UTF-8 "$HOME/.config/fenwix-host-registry/HKEY_CURRENT_USER.reg" | grep -q '"DisplayVersion"="1.2.3"' \
  || fail "no uninstall entry"
[ -s "$HOME/Desktop/Fenwix.lnk" ] || fail "desktop link missing"
[ ! -e "$HOME/.config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk" ] || fail "a Start Menu link after Space cleared its box"
iconv -f UTF-16LE -t UTF-8 "$HOME/.config/fenwix-host-registry/HKEY_CURRENT_USER.reg" \
  | grep -q '^"ReleaseSequence"="[0-9]*"' || fail "the signed release's sequence was not recorded"
wait_for_file "$folder/fenwix-started.txt" || fail "Fenwix.exe was not started"
[ ! -e "$run/FenwixSetup.log" ] || fail "a clean run left its log: $(cat "$run/FenwixSetup.log")"
cmp -s "$uninstaller" "$folder/FenwixUninstaller.exe" || fail "the uninstaller was not installed"

echo "- of two copies started together one installs with its whole log; the other and the uninstaller touch nothing"
saved_run=$run saved_folder=$folder saved_pid=$pid
new_run twice
"$run/FenwixSetup" 2> "$run/a.txt" & a=$!
"$run/FenwixSetup" 2> "$run/b.txt" & b=$!
refused=
for _ in $(seq 150); do
  if ! kill -0 "$a" 2>/dev/null; then refused=a pid=$b; break; fi
  if ! kill -0 "$b" 2>/dev/null; then refused=b pid=$a; break; fi
  sleep 0.1
done
[ -n "$refused" ] || { kill "$a" "$b"; fail "both copies still run"; }
code=0; wait "${!refused}" || code=$?
[ "$code" = 0 ] || fail "the second copy exited with $code: $(cat "$run/$refused.txt")"
# The host cannot raise another program's window (docs/host-layer.md): it says so.
grep -qx 'Fenwix Setup: Fenwix Setup is already running.' "$run/$refused.txt" \
  || fail "the second copy said: $(cat "$run/$refused.txt")"
wizard_wait_window "$pid" 15 || fail "no visible window titled 'Fenwix Installer'"
mkdir -p "$run/tmp" "$run/elsewhere"
cp "$uninstaller" "$run/elsewhere/FenwixUninstaller.exe"
code=0
said=$(export TMPDIR="$run/tmp"; printf 'y\n' | "$run/elsewhere/FenwixUninstaller.exe" 2>&1) || code=$?
[ "$code" = 4 ] || fail "the uninstaller beside a running setup exited with $code: $said"
grep -qx 'Fenwix Uninstall: Fenwix Setup is running. Close it, then remove Fenwix again.' <<< "$said" \
  || fail "the uninstaller said: $said"
[ -z "$(ls -A "$run/tmp")" ] || fail "the refused uninstaller wrote $(ls -A "$run/tmp")"
install_with_keys
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 20 || fail "the installation did not complete"
[ "$(grep -c 'FenwixInstaller::logfile\] Started ' "$run/FenwixSetup.log")" = 1 ] \
  && head -n 1 "$run/FenwixSetup.log" | grep -q 'INFO  FenwixInstaller::logfile\] Fenwix 2.0.0 (' \
  || fail "the first copy's log is not whole: $(cat "$run/FenwixSetup.log")"
wizard_advance Return || fail "Enter did not leave the Installation page"
wizard_key Return
finish "the first of two copies after Finish"
expect_release_installed "two copies"
[ ! -e "$run/FenwixSetup.log" ] || fail "two copies: a clean run left its log: $(cat "$run/FenwixSetup.log")"

echo "- the installer does not start while the uninstaller runs"
mkfifo "$run/answer"
chmod u+x "$folder/FenwixUninstaller.exe"  # as below: the host places files without the execute bit
(export TMPDIR="$run/tmp"; code=0
 "$folder/FenwixUninstaller.exe" < "$run/answer" > "$run/uninstaller.txt" 2>&1 || code=$?; exit $code) & removing=$!
exec 3> "$run/answer"
wait_for_text 'Do you want to remove Fenwix' "$run/uninstaller.txt" 10 || fail "the uninstaller did not ask: $(cat "$run/uninstaller.txt")"
code=0
said=$("$run/FenwixSetup" 2>&1) || code=$?
[ "$code" = 0 ] || fail "the installer beside a running uninstaller exited with $code: $said"
grep -qx 'Fenwix Setup: The Fenwix uninstaller is running. Start Fenwix Setup again once it has finished.' <<< "$said" \
  || fail "the installer said: $said"
[ ! -e "$run/FenwixSetup.log" ] || fail "the refused installer left a log"
printf 'n\n' >&3; exec 3>&-
wait_for_exit "$removing" 10 || fail "the uninstaller did not end"
[ "$EXIT_CODE" = 3 ] || fail "the uninstaller answered No exited with $EXIT_CODE"
run=$saved_run folder=$saved_folder pid=$saved_pid
export HOME="$run/home" XDG_RUNTIME_DIR="$run/home"

echo "- the command in UninstallString removes everything of ours and keeps the user's own files"
registry="$HOME/.config/fenwix-host-registry/HKEY_CURRENT_USER.reg"
# The value as regedit writes it: "\"/path/FenwixUninstaller.exe\"".
command=$(iconv -f UTF-16LE -t UTF-8 "$registry" | tr -d '\r' | sed -n 's/^"UninstallString"="\(.*\)"$/\1/p' \
  | sed 's/\\"/"/g; s/\\\\/\\/g')
[ -n "$command" ] || fail "no UninstallString"
# The entry joins the folder and the file name with Windows' backslash, which
# the host reads as its own separator.
command=${command//\\//}
uninstaller_path=$(eval "printf '%s' $command")
[ "$uninstaller_path" = "$folder/FenwixUninstaller.exe" ] || fail "UninstallString names $uninstaller_path"
# Windows runs any program file the user may read; the host needs the execute bit.
chmod u+x "$uninstaller_path"
mkdir -p "$folder/resources/mine" "$run/tmp"
printf 'notes' > "$folder/resources/mine/notes.txt"
# The host's message box asks on standard error and reads the answer from standard input.
code=0
answered=$(export TMPDIR="$run/tmp"; printf 'y\n' | eval "$command" 2>&1) || code=$?
[ "$code" = 0 ] || fail "the uninstaller exited with $code: $answered"
grep -q 'Fenwix was removed from your computer' <<< "$answered" || fail "no final message: $answered"
left=$(cd "$folder" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./fenwix-started.txt ./resources ./resources/mine ./resources/mine/notes.txt " ] \
  || fail "left in the folder: $left"
! iconv -f UTF-16LE -t UTF-8 "$registry" | grep -qi 'Uninstall\\Fenwix\]\|fenwix-launcher' \
  || fail "registry keys left: $(iconv -f UTF-16LE -t UTF-8 "$registry")"
[ ! -e "$HOME/Desktop/Fenwix.lnk" ] && [ ! -e "$HOME/.config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk" ] \
  || fail "links left"
[ -z "$(ls -A "$run/tmp")" ] || fail "the uninstaller left its log: $(cat "$run/tmp"/*)"

echo "- a screen reader reads every page through AT-SPI and installs with its actions alone"
new_run reader
# A bus of the run's own with the accessibility bus up, and the flag a screen
# reader sets on it when it starts, which turns on Qt's AT-SPI bridge.
"$here/../ui/with_accessibility_bus.sh" sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null || exit 1
  "$1" & program=$!
  /usr/bin/python3 "$2" || { kill "$program"; exit 1; }
  code=0; wait "$program" || code=$?
  [ "$code" = 0 ] || { echo "FAIL: the program exited with $code"; exit 1; }' sh "$run/FenwixSetup" "$here/screen_reader.py" \
  > "$run/reader.txt" 2>&1 || fail "through AT-SPI: $(grep -v '^dbus-daemon' "$run/reader.txt" | tail -n 40)"
[ -n "${FENWIX_PRINT_ACCESSIBLE_TREE:-}" ] && grep -v '^dbus-daemon\|^SpiRegistry' "$run/reader.txt"
cmp -s "$work/release/Fenwix.exe" "$folder/Fenwix.exe" || fail "through AT-SPI: nothing was installed"
[ -s "$HOME/Desktop/Fenwix.lnk" ] || fail "through AT-SPI: desktop link missing"
[ ! -e "$HOME/.config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk" ] \
  || fail "through AT-SPI: a Start Menu link after its box was toggled off"
wait_for_file "$folder/fenwix-started.txt" || fail "through AT-SPI: Fenwix.exe was not started"

echo "- a file whose digest does not match fails the install, keeps the log and changes nothing"
printf 'tampered' > "$work/server/www/files/app/engine__render.dll"
printf 'tampered' > "$work/server/www/fenwix/fenwix-releases/releases/latest/download/engine__render.dll"
new_run 3
start
to_preview; wizard_next
wait_for_text 'hash mismatch' "$run/FenwixSetup.log" || fail "the tampered file was not refused"
wizard_next; wizard_next
finish "after a failed install"
grep -q 'ERROR FenwixInstaller::install\] hash mismatch for engine/render.dll' "$run/FenwixSetup.log" || fail "no error record"
[ -z "$(find "$folder" -type f 2>/dev/null)" ] || fail "files were left: $(find "$folder" -type f)"
[ ! -e "$folder/fenwix-started.txt" ] || fail "a failed install launched the program"

echo "- closing the window during an install ends the program at once"
head -c 67108864 /dev/zero > "$work/release/engine/core.dll"
make_release 1.2.4 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null
old_server=$(cat "$work/server/nginx.pid")
"$tools/serve.sh" stop "$work/server"
for _ in $(seq 100); do kill -0 "$old_server" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$old_server" 2>/dev/null || fail "nginx did not stop"
sed -i 's#root \(.*\)/www;#root \1/www; limit_rate 2m;#' "$work/server/nginx.conf"
nginx -p "$work/server" -c "$work/server/nginx.conf" -e "$work/server/error.log" || fail "nginx restart"
new_run 4
start
to_preview
wizard_press $((850 - 24 - 54)) $((580 - 32))   # Install; the page keeps changing from here on
wait_for_file "$folder/engine/core.dll.tmp" || fail "the slow download did not start"
wizard_close
finish "after closing during the install"
[ ! -e "$folder/engine/core.dll" ] || fail "an interrupted install placed files"
[ -z "$(find "$folder" -name '*.tmp')" ] || fail "the cut-off download left its staging file"

echo "PASS"
