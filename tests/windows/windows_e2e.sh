#!/usr/bin/env bash
# The Windows program as a Windows user meets it: FenwixSetup.exe under Wine
# (a fresh prefix that says Windows 10) in a real X server, installing a sample
# release from a real HTTPS download host (nginx on localhost with a throw-away
# CA), driven with xdotool at the positions the layout fixes. What it wrote is
# read back through Windows' own APIs (registry, the shell's link object).
# Usage: windows_e2e.sh BUILD_DIR [SCREENSHOT_FOLDER]
# BUILD_DIR is the Windows program's build (tools/windows_program.sh); DISPLAY
# must name an X server (./test.sh runs this under xvfb-run).
set -Eeuo pipefail
build=$(cd "$1" && pwd)
shots=${2:-$build/windows-e2e/screenshots}
repo="$(cd "$(dirname "$0")/../.." && pwd)"
tools="$repo/tools/demo"
source "$repo/tools/wine_prefix.sh"
source "$tools/wizard.sh"
source "$repo/tests/windows/planted_libraries.sh"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
port=$(cache_value FENWIX_WINDOWS_E2E_PORT)
ca=$(cache_value FENWIX_WINDOWS_E2E_CA)
# The program holds the public half of this key; every release here is signed.
key=$(cache_value FENWIX_WINDOWS_E2E_KEY)
program="$build/bin/e2e/FenwixSetup.exe"
sample_app="$build/bin/sample/Fenwix.exe"
uninstaller="$build/bin/FenwixUninstaller.exe"
inspect="$build/bin/windows_inspect.exe"
make_release=${FENWIX_MAKE_RELEASE:-$repo/build/bin/fenwix_make_release}
for needed in "$program" "$sample_app" "$uninstaller" "$inspect" "$make_release"; do
  [ -x "$needed" ] || { echo "FAIL: $needed is missing (build the host and the Windows program first)"; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: no X display (run under xvfb-run)"
  exit 1
fi

work=$(mktemp -d)
pid=
proxy_pid=
xvfb_pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null
  [ -z "${log_reader:-}" ] || kill "$log_reader" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  "$tools/serve.sh" stop "$work/server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND exited with $?"' ERR
fail() {
  echo "FAIL: $*"
  [ -n "${planted_folder:-}" ] && echo "  stand-ins loaded from $planted_folder: $(loaded_stand_ins "$planted_folder")"
  [ -n "${run:-}" ] && [ -e "$run/FenwixSetup.log" ] && cat "$run/FenwixSetup.log"
  exit 1
}
step() { echo "- $*"; }

"$tools/make_ca.sh" "$ca" || fail "no CA"
rm -rf "$shots"
mkdir -p "$shots"

# The sample release: the demo's files, with a real Windows Fenwix.exe and
# the Windows uninstaller.
"$tools/sample_release.sh" "$work/release" "$uninstaller" || fail "no sample release"
cp "$sample_app" "$work/release/Fenwix.exe"
primary="https://localhost:$port/files/app/"
release="https://localhost:$port/fenwix/fenwix-releases/releases/latest/download/"
"$make_release" --sign "$key/release-key.pem" 1.2.3 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null || fail "no release"
"$tools/serve.sh" start "$work/server" "$port" "$ca" || fail "nginx did not start: $(cat "$work/server/error.log" 2>/dev/null)"

step "a fresh Wine prefix set to Windows 10"
started=$(date +%s)
fenwix_new_wine_prefix "$work/wine"
echo "  ready after $(( $(date +%s) - started )) s"
win() { wine "$inspect" "$@" 2>/dev/null | tr -d '\r'; }
local_appdata=$(win folder LocalAppData)
desktop=$(win folder Desktop)
roaming=$(win folder RoamingAppData)
[ -n "$local_appdata" ] && [ -n "$desktop" ] && [ -n "$roaming" ] || fail "no known folders in the prefix"
folder_win="$local_appdata\\Fenwix"
folder=$(fenwix_unix_path "$folder_win")
exe_win="$folder_win\\Fenwix.exe"

step "the program's version resource, icon and application manifest"
resource=$(win version "$(winepath -w "$program" 2>/dev/null | tr -d '\r')")
[ "$resource" = "Fenwix Setup|2.0.0|2.0.0.0|1" ] || fail "version resource: '$resource'"
for setting in 'level="asInvoker"' '<longPathAware' '>PerMonitorV2</dpiAwareness>' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
  grep -aqF "$setting" "$program" || fail "the application manifest lacks $setting"
done
echo "  Fenwix Setup 2.0.0 with its icon; asInvoker, long paths, per-monitor DPI, Windows 10 and 11"
resource=$(win version "$(winepath -w "$uninstaller" 2>/dev/null | tr -d '\r')")
[ "$resource" = "Fenwix Uninstaller|2.0.0|2.0.0.0|1" ] || fail "the uninstaller's version resource: '$resource'"
grep -aqF 'level="asInvoker"' "$uninstaller" || fail "the uninstaller's manifest lacks asInvoker"
echo "  FenwixUninstaller.exe: Fenwix Uninstaller 2.0.0 with its icon, asInvoker"

# Only an Error keeps the log: a clean run deletes it at its end, whatever
# the window noted on its way under Wine 8.
no_log_after_clean_run() {
  [ ! -e "$run/FenwixSetup.log" ] || fail "a clean run left its log: $(cat "$run/FenwixSetup.log")"
}

# Each run: a fresh copy of the program in its own folder (its log goes beside it).
new_run() {
  run="$work/run$1"
  mkdir -p "$run"
  cp "$program" "$run/FenwixSetup.exe"
}
start() {
  local attempt
  for attempt in 1 2; do
    wine "$run/FenwixSetup.exe" & pid=$!
    wizard_wait_window "$pid" 60 && return 0
    # On a loaded machine Wine's X11 driver now and then fails the window's
    # very CreateWindowEx, and the program ends with its fatal error. That
    # one failure, and only on the first attempt, gets a second start; it is
    # printed, and its log is kept beside the new one.
    if [ "$attempt" = 1 ] && ! kill -0 "$pid" 2>/dev/null \
        && grep -q 'create: CreateWindowEx failed' "$run/FenwixSetup.log" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
      echo "  (Wine did not create the window on the first start: starting once more)"
      mv "$run/FenwixSetup.log" "$run/FenwixSetup.first-start.log"
      continue
    fi
    break
  done
  fail "no visible window titled 'Fenwix Installer'"
}
shot() { wizard_shot "$shots/$1.png"; }
# The Preview page once the prefetch has answered (or failed).
to_preview() {
  wizard_next; wizard_next
  wait_for_text 'Manifest .* lists |Could not fetch the install manifest' "$run/FenwixSetup.log" 60 \
    || fail "the plan did not arrive"
}
expect_exit() {  # waits for the program's end, which must come with exit code 0
  wait_for_exit "$pid" 30 || fail "$1: still running"
  pid=
  [ "$EXIT_CODE" = 0 ] || fail "$1: exit code $EXIT_CODE"
}

step "the folder picker: the system's own, on a worker of its own; the wizard answers while it is open"
new_run 0
start
wizard_next
wizard_browse
picker=
for _ in $(seq 100); do
  picker=$(xdotool search --onlyvisible --name '^Select Installation Folder$' 2>/dev/null | head -n1) && [ -n "$picker" ] && break
  sleep 0.1
done
[ -n "$picker" ] || fail "no folder picker titled 'Select Installation Folder'"
wizard_settle
wizard_capture "$work/with-picker.png"
wizard_back   # while the picker is open
wizard_capture "$work/after-back.png"
shot 1b-folder-picker-open
changed=$(compare -metric AE "$work/with-picker.png" "$work/after-back.png" null: 2>&1 | cut -d' ' -f1 || true)
[ "${changed%.*}" -gt 1000 ] || fail "the wizard did not answer while the picker was open ($changed pixels changed)"
wizard_next
# Wine's picker, without a window manager, at the top left: its file name
# field and its Open button sit at fixed places from its bottom right corner.
eval "$(xdotool getwindowgeometry --shell "$picker" | sed 's/^/PICKER_/')"
settle_region "$PICKER_X" "$PICKER_Y" "$PICKER_WIDTH" "$PICKER_HEIGHT"
xdotool mousemove $((PICKER_X + PICKER_WIDTH / 2)) $((PICKER_Y + PICKER_HEIGHT - 44)) click 1
settle_region "$PICKER_X" "$PICKER_Y" "$PICKER_WIDTH" "$PICKER_HEIGHT"
xdotool type --delay 20 'C:\users\Public'
xdotool mousemove $((PICKER_X + PICKER_WIDTH - 114)) $((PICKER_Y + PICKER_HEIGHT - 16)) click 1
wait_for_text 'Install path picked' "$run/FenwixSetup.log" 10 || true
grep -qF 'Install path picked: C:\users\Public\Fenwix' "$run/FenwixSetup.log" \
  || fail "the picked folder did not arrive: $(grep 'picked' "$run/FenwixSetup.log")"
wizard_settle
shot 1c-folder-picked
wizard_close
expect_exit "after closing"
echo "  'Select Installation Folder' opened, Back worked meanwhile, C:\\users\\Public\\Fenwix picked"

step "a full install: every file, the local manifest, the registry, the links, the launch, no log"
new_run 1
start
# A second copy brings this wizard to the front and ends at once; it leaves
# the log alone and shows no box of its own.
wine "$run/FenwixSetup.exe" >/dev/null 2>&1 & second=$!
wait_for_exit "$second" 60 || { kill "$second"; fail "a second copy still runs beside the first"; }
[ "$EXIT_CODE" = 0 ] || fail "a second copy exited with $EXIT_CODE"
! xdotool search --onlyvisible --name '^Fenwix Setup$' >/dev/null 2>&1 \
  || fail "the second copy showed a message box instead of raising the wizard"
[ "$(grep -c 'FenwixInstaller::logfile\] Started ' "$run/FenwixSetup.log")" = 1 ] \
  && head -n 1 "$run/FenwixSetup.log" | grep -q 'INFO  FenwixInstaller::logfile\] Fenwix 2.0.0 (' \
  || fail "the second copy touched the first one's log: $(cat "$run/FenwixSetup.log")"
# The uninstaller does not run beside it (silent: no box, exit code 4).
code=0; wine "$uninstaller" /S >/dev/null 2>&1 || code=$?
[ "$code" = 4 ] || fail "the uninstaller beside a running setup exited with $code"
echo "  a second copy ended with exit code 0 and raised the wizard; the uninstaller refused with 4"
[ "$WIDTH" = 850 ] && [ "$HEIGHT" = 580 ] || fail "window is ${WIDTH}x${HEIGHT}"
shot 0-welcome
wizard_next; shot 1-location
wizard_next
wait_for_text 'Manifest .* lists ' "$run/FenwixSetup.log" 60 || fail "the plan did not arrive"
shot 2-preview
wizard_next
wait_for_file "$folder/.fenwix_manifest.json" 120 || fail "nothing was installed"
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 60 || fail "the installation did not complete"
shot 3-installation
wizard_advance || fail "Next did not take the click after the installation"
shot 4-finished
wizard_next
expect_exit "after Finish"

python3 - "$work/server/www/files/app/windows/manifest.json" "$folder" <<'PY' || fail "installed files"
import hashlib, json, os, sys
manifest = json.load(open(sys.argv[1], encoding="utf-8"))
folder = sys.argv[2]
expected = {}
for entry in manifest["files"]:
    path = os.path.join(folder, *entry["path"].replace("\\", "/").split("/"))
    digest = hashlib.sha256(open(path, "rb").read()).hexdigest()
    if digest != entry["sha256"]:
        sys.exit(f"{entry['path']}: digest {digest}, manifest {entry['sha256']}")
    expected[entry["path"]] = entry["sha256"]
# The local manifest, byte for byte: members in byte order, two-space indent.
text = json.dumps({"version": manifest["version"], "files": dict(sorted(expected.items()))},
                  indent=2, ensure_ascii=False)
actual = open(os.path.join(folder, ".fenwix_manifest.json"), encoding="utf-8", newline="").read()
if actual != text:
    sys.exit(f"local manifest differs:\n{actual}\n--- expected ---\n{text}")
for root, _, names in os.walk(folder):
    for name in names:
        if name.endswith((".tmp", ".bak")):
            sys.exit(f"left behind: {os.path.join(root, name)}")
print(f"  {len(expected)} files with their digests, the local manifest byte for byte")
PY

registry=$(win registry) || fail "registry keys missing:
$registry"
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Fenwix'
classes='Software\Classes\fenwix-launcher'
expected_registry="$uninstall|DisplayName|REG_SZ|Fenwix
$uninstall|DisplayVersion|REG_SZ|1.2.3
$uninstall|Publisher|REG_SZ|Fenwix
$uninstall|InstallLocation|REG_SZ|$folder_win
$uninstall|DisplayIcon|REG_SZ|$exe_win
$uninstall|UninstallString|REG_SZ|\"$folder_win\\FenwixUninstaller.exe\"
$uninstall|EstimatedSize|REG_DWORD|$(find "$work/release" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
$uninstall|NoModify|REG_DWORD|1
$uninstall|NoRepair|REG_DWORD|1
$classes|@|REG_SZ|URL:Fenwix Launcher Protocol
$classes|URL Protocol|REG_SZ|
$classes\\DefaultIcon|@|REG_SZ|$exe_win,0
$classes\\shell\\open\\command|@|REG_SZ|\"$exe_win\" \"%1\""
if [ "$(sort <<< "$registry")" != "$(sort <<< "$expected_registry")" ]; then
  diff <(sort <<< "$expected_registry") <(sort <<< "$registry")
  fail "registry values differ (< expected, > read back)"
fi
echo "  the nine uninstall values and the protocol keys, read back from the registry"

for link in "$desktop\\Fenwix.lnk" "$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Fenwix.lnk"; do
  loaded=$(win link "$link") || fail "the shell could not load $link"
  [ "$loaded" = "$exe_win|$folder_win" ] || fail "$link: target|folder is '$loaded'"
done
echo "  both links load in the shell's link object with the right target and folder"

wait_for_file "$folder/fenwix-started.txt" 120 || fail "Fenwix.exe was not started"
grep -qF "Fenwix started as $exe_win in $folder_win" "$folder/fenwix-started.txt" \
  || fail "Fenwix.exe ran elsewhere: $(cat "$folder/fenwix-started.txt")"
no_log_after_clean_run
echo "  Fenwix.exe started in its folder; exit code 0"

step "a stand-in beside FenwixSetup.exe for every library it imports that is no known DLL: none loads, it installs as usual"
new_run 1p
overrides=$(plant_stand_ins "$run/FenwixSetup.exe" "$run" "$work/stand-ins/setup") || fail "no stand-ins"
[ -n "$overrides" ] || fail "FenwixSetup.exe imports no library beyond the known DLLs: the import tables were not read"
planted_folder=$run
rm -f "$folder/fenwix-started.txt"
export WINEDLLOVERRIDES=$overrides
start
to_preview; wizard_next
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 120 || fail "the installation did not complete"
wizard_advance || fail "Next did not take the click after the installation"
wizard_next
expect_exit "after Finish with the stand-ins beside the program"
unset WINEDLLOVERRIDES
wait_for_file "$folder/fenwix-started.txt" 120 || fail "Fenwix.exe was not started"
loaded=$(loaded_stand_ins "$run")
[ -z "$loaded" ] || fail "loaded from the program's folder: $loaded"
planted_folder=
no_log_after_clean_run
echo "  ${overrides%=n,b} planted, none loaded; installed and Fenwix.exe started"

step "the same install with the keyboard alone: Tab and Shift+Tab, Space on the boxes, Enter for Next"
desktop_link=$(fenwix_unix_path "$desktop\\Fenwix.lnk")
start_menu_link=$(fenwix_unix_path "$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Fenwix.lnk")
rm -f "$desktop_link" "$start_menu_link" "$folder/fenwix-started.txt"
new_run 1k
start
# What a screen reader reads of each page: the real program's tree through
# Active Accessibility (windows_inspect tree), read once the page's group and
# every pattern given are there, and printed.
read_screen() {  # read_screen PAGE-TITLE EXTENDED-REGEX-OF-A-LINE...
  local page=$1 tree= missing= pattern _
  shift
  for _ in $(seq 300); do
    tree=$(win tree "Fenwix Installer") || true
    missing=
    for pattern in "  grouping \"$page\"( |\$)" "$@"; do
      grep -Eq -- "^$pattern" <<< "$tree" || { missing=$pattern; break; }
    done
    [ -z "$missing" ] && break
    sleep 0.1
  done
  [ -z "$missing" ] || fail "on the $page page a screen reader reads no line /$missing/ but:
$tree"
  echo "  a screen reader reads the $page page as:"
  sed 's/^/    /' <<< "$tree"
}
# Focus starts on Next; two Shift+Tabs reach the desktop box, Space clears it.
wizard_key shift+Tab shift+Tab space
read_screen Welcome '    check button "Create a Desktop Shortcut" not checked focused$' \
  '    check button "Add Fenwix to Start Menu" checked$' '  push button "Back" unavailable$'
wizard_key Return   # Enter on a box is Next
read_screen Location '    text "Installation Folder" \(Fenwix and its components .*\) value: .*Fenwix focused$' \
  '    push button "Browse\.\.\."$' '    static text ".* required, .* available"$'
wizard_key Return   # Enter in the folder field too
wait_for_text 'Manifest .* lists ' "$run/FenwixSetup.log" 60 || fail "the plan did not arrive"
read_screen Preview '    static text "Create a Desktop Shortcut: No"$' '    static text "Add Fenwix to Start Menu: Yes"$' \
  '    static text "Total: [0-9]' '  push button "Install" \(Preview\. .*\) focused default$'
wizard_key Return   # Install
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 120 || fail "the installation did not complete"
read_screen Installation '    progress bar "Installation progress" \(100%\) value: 100%$' \
  '      list item "Installation complete' '  push button "Next" \(Installation\. .*\) (focused )?default$'
wizard_advance Return || fail "Enter did not leave the Installation page"
shot 4k-finished-keyboard
# On Finish, Shift+Tab from Finish reaches Launch Fenwix; Space clears it.
wizard_key shift+Tab space
read_screen Finished '    static text "Fenwix was installed successfully on your system\."$' \
  '    check button "Launch Fenwix" not checked focused$' '  push button "Finish" .*default$'
wizard_key Return
expect_exit "after Finish from the keyboard"
[ -s "$start_menu_link" ] || fail "the keyboard install made no Start Menu link"
[ ! -e "$desktop_link" ] || fail "a desktop link after Space cleared its box"
! wait_for_file "$folder/fenwix-started.txt" 3 || fail "Fenwix.exe started after Space cleared Launch Fenwix"
no_log_after_clean_run
echo "  installed with keys alone: the Start Menu link only, and Fenwix.exe not started"

step "a wrong digest on the last file: the folder as it was, the log kept, nothing launched"
last=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["files"][-1]["path"])' \
  "$work/server/www/files/app/windows/manifest.json")
asset=${last//\//__}
"$make_release" --sign "$key/release-key.pem" 1.2.4 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null || fail "no second release"
printf 'tampered' > "$work/server/www/files/app/$asset"
printf 'tampered' > "$work/server/www/fenwix/fenwix-releases/releases/latest/download/$asset"
rm -f "$folder/fenwix-started.txt"
before=$(cd "$folder" && find . -type f -exec sha256sum {} + | sort)
new_run 2
start
to_preview; wizard_next
wait_for_text 'hash mismatch' "$run/FenwixSetup.log" 120 || fail "the tampered file was not refused"
wizard_advance || fail "Next did not take the click after the failed installation"
wizard_next
expect_exit "after a failed install"
grep -q "ERROR FenwixInstaller::install\] hash mismatch for $last" "$run/FenwixSetup.log" || fail "no error record"
after=$(cd "$folder" && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || fail "the folder changed: $(diff <(echo "$before") <(echo "$after"))"
[ ! -e "$folder/fenwix-started.txt" ] || fail "a failed install launched the program"
echo "  the folder is unchanged, the log keeps its Error record, nothing was started"

step "Fenwix.exe swapped between the install and Finish: not started, the log kept"
"$make_release" --sign "$key/release-key.pem" 1.2.5 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null || fail "no third release"
rm -f "$folder/fenwix-started.txt"
new_run 3
start
to_preview; wizard_next
wait_for_text '"version": "1.2.5"' "$folder/.fenwix_manifest.json" 120 || fail "the third release was not installed"
# Still a program that would run and leave its note, one byte longer.
printf 'x' >> "$folder/Fenwix.exe"
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 60 || fail "the installation did not complete"
wizard_advance || fail "Next did not take the click after the installation"
wizard_next
expect_exit "after Finish with a swapped program"
# A program started by mistake would leave its note within moments.
! wait_for_file "$folder/fenwix-started.txt" 3 || fail "the swapped program was started: $(cat "$folder/fenwix-started.txt")"
grep -q 'ERROR FenwixInstaller\] Fenwix.exe changed after it was installed; it was not started$' "$run/FenwixSetup.log" \
  || fail "no error record for the swapped program"
echo "  nothing was started; the kept log says Fenwix.exe changed after it was installed"

step "a file beside Fenwix.exe changed between the install and Finish: not started, the log kept"
# The same release once more; Windows would load a library beside the
# program before any other, so every listed file there is checked too.
rm -f "$folder/fenwix-started.txt"
new_run 3b
start
to_preview; wizard_next
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 60 || fail "the installation did not complete"
printf 'x' >> "$folder/FenwixUninstaller.exe"
wizard_advance || fail "Next did not take the click after the installation"
wizard_next
expect_exit "after Finish with a changed file beside the program"
! wait_for_file "$folder/fenwix-started.txt" 3 || fail "the program was started: $(cat "$folder/fenwix-started.txt")"
grep -q 'ERROR FenwixInstaller\] FenwixUninstaller.exe changed after it was installed; Fenwix.exe was not started$' \
  "$run/FenwixSetup.log" || fail "no error record for the changed file beside the program"
cp "$uninstaller" "$folder/FenwixUninstaller.exe"
echo "  nothing was started; the kept log says FenwixUninstaller.exe changed after it was installed"

step "both manifests changed after signing: BCrypt refuses them, nothing is installed"
before=$(cd "$folder" && find . -type f -exec sha256sum {} + | sort)
"$make_release" --sign "$key/release-key.pem" 1.2.6 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null || fail "no fourth release"
sed -i 's/"version": "1.2.6"/"version": "1.2.7"/' "$work/server/www/files/app/windows/manifest.json" \
  "$work/server/www/fenwix/fenwix-releases/releases/latest/download/windows__manifest.json"
new_run 4
start
wizard_next; wizard_next
wait_for_text 'Could not fetch the install manifest' "$run/FenwixSetup.log" 60 || fail "both sources were not refused"
wizard_next
wait_for_text 'all manifest sources failed' "$run/FenwixSetup.log" 60 || fail "the installation did not fail"
wizard_advance || fail "Next did not take the click after the refused release"
wizard_next
expect_exit "after a refused release"
for source in "${primary}windows/manifest.json" "${release}windows__manifest.json"; do
  grep -qF "WARN  FenwixInstaller::net] Manifest source $source failed: signature check failed: the signature by key" \
    "$run/FenwixSetup.log" || fail "$source was not refused for its signature"
done
grep -q 'ERROR FenwixInstaller::install\] all manifest sources failed (last error: signature check failed: ' "$run/FenwixSetup.log" \
  || fail "no error record"
after=$(cd "$folder" && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || fail "the folder changed: $(diff <(echo "$before") <(echo "$after"))"
[ ! -e "$folder/fenwix-started.txt" ] || fail "a refused release launched the program"
echo "  both sources refused for their signature, the folder is unchanged, nothing was started"

step "the uninstaller, silent: a running Fenwix.exe blocks it (exit code 2) with nothing removed"
state() { (cd "$folder" && find . -type f -exec sha256sum {} + | sort); win registry || true; }
before=$(state)
cp "$inspect" "$work/Fenwix.exe"
wine "$work/Fenwix.exe" sleep 120 >/dev/null 2>&1 & sleeper=$!
for _ in $(seq 100); do win processes 2>/dev/null | grep -qi 'Fenwix.exe' && break; sleep 0.1; done
code=0; wine "$folder/FenwixUninstaller.exe" /S >/dev/null 2>&1 || code=$?
kill "$sleeper" 2>/dev/null || true; wait "$sleeper" 2>/dev/null || true
[ "$code" = 2 ] || fail "exit code $code while Fenwix.exe runs"
[ "$(state)" = "$before" ] || fail "a blocked uninstall changed something: $(diff <(echo "$before") <(state))"
echo "  exit code 2; files and registry unchanged"

step "the uninstaller of another folder with a damaged local manifest (silent: exit code 1)"
# It leaves its own folder alone and the protocol and links that point at
# the real installation; the uninstall key goes, as it always does, and is
# put back from an export for the last step.
reg='C:\windows\system32\reg.exe'
entry_reg=$(winepath -w "$work/entry.reg" 2>/dev/null | tr -d '\r')
wine "$reg" export 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fenwix' "$entry_reg" /y \
  >/dev/null 2>&1 || fail "could not export the uninstall entry"
other="$work/other"
mkdir -p "$other/engine"
cp "$folder/FenwixUninstaller.exe" "$other/"
printf 'x' > "$other/engine/core.dll"
printf '{"version": "1.2.3", "files": {' > "$other/.fenwix_manifest.json"
other_before=$(cd "$other" && find . -type f -exec sha256sum {} + | sort)
code=0; wine "$other/FenwixUninstaller.exe" /S >/dev/null 2>&1 || code=$?
[ "$code" = 1 ] || fail "exit code $code with a damaged local manifest"
[ "$(cd "$other" && find . -type f -exec sha256sum {} + | sort)" = "$other_before" ] || fail "the other folder changed"
registry=$(win registry || true)  # keys are missing on purpose here
grep -qxF "$uninstall|missing" <<< "$registry" || fail "the uninstall key stayed"
[ "$(grep -c '^Software\\Classes\\fenwix-launcher[^|]*|[^m]' <<< "$registry")" = 4 ] \
  || fail "the protocol of the real installation did not stay: $registry"
for link in "$desktop\\Fenwix.lnk" "$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Fenwix.lnk"; do
  [ -e "$(fenwix_unix_path "$link")" ] || fail "$link of the real installation was removed"
done
wine "$reg" import "$entry_reg" >/dev/null 2>&1 || fail "could not put the uninstall entry back"
echo "  exit code 1; its folder unchanged; the real installation's protocol and links stay"

step "a stand-in beside FenwixUninstaller.exe for every library it imports that is no known DLL: none loads, it uninstalls as usual"
# A copy of the installation, silent: as in the step before, the uninstall
# key goes and is put back; the protocol and links name the real installation.
copy="$work/planted-uninstall/Fenwix"
mkdir -p "$copy"
cp -r "$folder/." "$copy/"
rm -f "$copy/fenwix-started.txt"
overrides=$(plant_stand_ins "$copy/FenwixUninstaller.exe" "$copy" "$work/stand-ins/uninstaller") || fail "no stand-ins"
[ -n "$overrides" ] || fail "FenwixUninstaller.exe imports no library beyond the known DLLs: the import tables were not read"
planted=$(planted_imports "$copy/FenwixUninstaller.exe")
planted_folder=$copy
code=0; WINEDLLOVERRIDES=$overrides wine "$copy/FenwixUninstaller.exe" /S >/dev/null 2>&1 || code=$?
loaded=$(loaded_stand_ins "$copy")
[ -z "$loaded" ] || fail "loaded from the uninstaller's folder: $loaded"
[ "$code" = 0 ] || fail "exit code $code with the stand-ins beside the uninstaller"
for _ in $(seq 100); do [ -e "$copy/FenwixUninstaller.exe" ] || break; sleep 0.1; done
left=$(cd "$copy" && find . -type f | grep -vxF -f <(cut -d' ' -f1 <<< "$planted" | sed 's|^|./|') | sort | tr '\n' ' ' || true)
[ -z "$left" ] || fail "left in the copy: $left"
planted_folder=
wine "$reg" import "$entry_reg" >/dev/null 2>&1 || fail "could not put the uninstall entry back"
echo "  ${overrides%=n,b} planted, none loaded; exit code 0, every installed file removed"

step "Uninstall as Windows starts it (the command in UninstallString): nothing of ours left, the user's files stay"
mkdir -p "$folder/resources/mine"
printf 'notes' > "$folder/resources/mine/notes.txt"
temp_win=$(win temp)
temp_dir=$(fenwix_unix_path "${temp_win%\\}")
wine "$inspect" uninstall > "$work/uninstall.out" 2>/dev/null & pid=$!
# Two message boxes titled "Fenwix Uninstall": the question (Yes is the
# default button) and the result; Return answers each.
answer_box() {
  local box=
  for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible --name '^Fenwix Uninstall$' 2>/dev/null | head -n1) && [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no message box titled 'Fenwix Uninstall' ($1)"
  eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/BOX_/')"
  settle_region "$BOX_X" "$BOX_Y" "$BOX_WIDTH" "$BOX_HEIGHT"
  capture_region "$shots/$2.png" "$BOX_X" "$BOX_Y" "$BOX_WIDTH" "$BOX_HEIGHT"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Fenwix Uninstall$' 2>/dev/null | grep -qx "$box" || return 0
    sleep 0.1
  done
  fail "the message box ($1) did not close"
}
answer_box "question" 5-uninstall-question
answer_box "result" 6-uninstall-result
expect_exit "the uninstall"
result=$(tr -d '\r' < "$work/uninstall.out")
[ "$result" = "\"$folder_win\\FenwixUninstaller.exe\"|0" ] \
  || fail "the uninstall ran as: '$result' $(cat "$temp_dir/FenwixUninstaller.log" 2>/dev/null)"
# Its own file goes once it has ended, through the helper it left behind.
for _ in $(seq 100); do [ -e "$folder/FenwixUninstaller.exe" ] || break; sleep 0.1; done
left=$(cd "$folder" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./resources ./resources/mine ./resources/mine/notes.txt " ] \
  || fail "left in the folder: $left $(cat "$temp_dir/FenwixUninstaller.log" 2>/dev/null)"
registry=$(win registry || true)  # keys are missing on purpose here
[ "$(grep -vc '|missing$' <<< "$registry")" = 0 ] || fail "registry values left:
$registry"
for link in "$desktop\\Fenwix.lnk" "$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Fenwix.lnk"; do
  [ ! -e "$(fenwix_unix_path "$link")" ] || fail "$link is left"
done
[ ! -e "$temp_dir/FenwixUninstaller.log" ] || fail "the uninstaller kept its log: $(cat "$temp_dir/FenwixUninstaller.log")"
echo "  exit code 0; only resources\\mine\\notes.txt is left; no keys, no links, no log"
helpers=$(find "$temp_dir" -maxdepth 1 -name 'FenwixUninstaller-*.exe' | wc -l)
echo "  the removal helper's copy left in the temporary folder: $helpers"

step "another user: a profile folder with a space and letters beyond ASCII, the network only through a proxy from the environment"
# Wine names the profile after the Unix user name it starts with.
profile_user='Zoë Ångström'
proxy_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/tinyproxy.conf" <<EOF
Port $proxy_port
Listen 127.0.0.1
Timeout 60
Allow 127.0.0.1
ConnectPort $port
LogLevel Info
LogFile "$work/tinyproxy.log"
EOF
tinyproxy -d -c "$work/tinyproxy.conf" >/dev/null 2>&1 & proxy_pid=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$proxy_port") 2>/dev/null && break; sleep 0.1; done
# A release that is signed as it stands: the last one was changed after signing.
"$make_release" --sign "$key/release-key.pem" 1.2.8 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null || fail "no fifth release"
export USER="$profile_user" LOGNAME="$profile_user"
fenwix_new_wine_prefix "$work/wine-user"
local_appdata=$(win folder LocalAppData)
desktop=$(win folder Desktop)
roaming=$(win folder RoamingAppData)
case "$local_appdata" in *"\\$profile_user\\"*) ;; *) fail "the profile is not named '$profile_user': $local_appdata" ;; esac
folder_win="$local_appdata\\Fenwix"
folder=$(fenwix_unix_path "$folder_win")
exe_win="$folder_win\\Fenwix.exe"
export HTTPS_PROXY="http://127.0.0.1:$proxy_port"
unset NO_PROXY no_proxy
new_run 5
start
# A clean run deletes its log at the end: a reader that holds it open keeps
# what it said.
tail -c +1 --follow=descriptor "$run/FenwixSetup.log" > "$run/log-copy.txt" 2>/dev/null & log_reader=$!
to_preview; wizard_next
wait_for_file "$folder/.fenwix_manifest.json" 120 || fail "nothing was installed into $folder"
wait_for_text 'Installation complete' "$run/FenwixSetup.log" 60 || fail "the installation did not complete"
wizard_advance || fail "Next did not take the click after the installation"
wizard_next
expect_exit "after Finish as $profile_user"
unset HTTPS_PROXY
tunnels=$(grep -c "CONNECT localhost:$port " "$work/tinyproxy.log" || true)
[ "$tunnels" -gt 0 ] || fail "nothing went through the proxy: $(cat "$work/tinyproxy.log")"
echo "  $tunnels connections through the proxy; installed into $folder_win"
registry=$(win registry) || fail "registry keys missing:
$registry"
for value in "$uninstall|InstallLocation|REG_SZ|$folder_win" "$uninstall|DisplayIcon|REG_SZ|$exe_win" \
    "$uninstall|UninstallString|REG_SZ|\"$folder_win\\FenwixUninstaller.exe\"" \
    "$classes\\DefaultIcon|@|REG_SZ|$exe_win,0" "$classes\\shell\\open\\command|@|REG_SZ|\"$exe_win\" \"%1\""; do
  grep -qxF "$value" <<< "$registry" || fail "no registry value $value in:
$registry"
done
# Wine's link object reads a link's target from the LinkInfo's ANSI path only
# and never its UTF-16 one, which Windows reads; the ANSI copy holds ASCII
# only (a "?" for every other letter). So the shell is asked for the working
# folder, and the UTF-16 target is read from the link's bytes.
for link in "$desktop\\Fenwix.lnk" "$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Fenwix.lnk"; do
  loaded=$(win link "$link") || fail "the shell could not load $link"
  [ "${loaded#*|}" = "$folder_win" ] || fail "$link: the shell reads the folder as '${loaded#*|}'"
  target=$(python3 - "$(fenwix_unix_path "$link")" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C + (2 + struct.unpack_from("<H", data, 0x4C)[0] if flags & 1 else 0)
header_size = struct.unpack_from("<I", data, at + 4)[0]
if header_size < 0x24:
    sys.exit("the LinkInfo has no UTF-16 path")
start = at + struct.unpack_from("<I", data, at + 0x1C)[0]
end = start
while data[end:end + 2] != b"\0\0":
    end += 2
print(data[start:end].decode("utf-16-le"))
PY
  ) || fail "$link: $target"
  [ "$target" = "$exe_win" ] || fail "$link: the UTF-16 target is '$target'"
done
echo "  both links: the shell reads the folder; their UTF-16 target is $exe_win (Wine's shell reads ${loaded%%|*})"
wait_for_file "$folder/fenwix-started.txt" 120 || fail "Fenwix.exe was not started"
grep -qF "Fenwix started as $exe_win in $folder_win" "$folder/fenwix-started.txt" \
  || fail "Fenwix.exe ran elsewhere: $(cat "$folder/fenwix-started.txt")"
# The log is UTF-8.
wait_for_text 'Installer exiting' "$run/log-copy.txt" 10 || true
kill "$log_reader" 2>/dev/null || true
log_reader=
for record in "Default install path: $folder_win" "Starting install into $folder_win " "Launching $exe_win"; do
  grep -qF "$record" "$run/log-copy.txt" || fail "the log had no '$record': $(grep -F 'INFO' "$run/log-copy.txt" | head -20)"
done
no_log_after_clean_run
echo "  registry values, both links, the launch and the log name $folder_win as it is"

step "display scaling: 120, 144 and 192 DPI; the window's size and place, every page, the installation completes"
# Presses the title bar 300 by 25 logical pixels into the window, moves the
# pointer to X Y in ten steps and lets go; then reads where the window went.
drag_title_to() {
  local from_x=$((X + $(wizard_px 300))) from_y=$((Y + $(wizard_px 25))) step place last=
  xdotool mousemove --sync "$from_x" "$from_y" mousedown 1
  for step in $(seq 10); do
    xdotool mousemove --sync $((from_x + ($1 - from_x) * step / 10)) $((from_y + ($2 - from_y) * step / 10))
  done
  xdotool mouseup 1
  # Settled when five reads in a row agree: on a busy machine Wine may take
  # longer than one read's pause to act on the queued moves, and a place read
  # before then would start the next drag from the wrong spot.
  local same=0
  for _ in $(seq 100); do
    place=$(xdotool getwindowgeometry --shell "$WIZARD_WID")
    if [ "$place" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 5 ] && break
    else
      same=0
    fi
    last=$place
    sleep 0.1
  done
  eval "$place"
}
# On a display of its own as large as a 200 % laptop's (3840 by 2160), so the
# window fits at every scale. Wine takes the display, and its DPI from the
# registry, when its server starts.
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$work/display" 2>/dev/null & xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "no private X server for the scaling steps"
outer_display=$DISPLAY
export DISPLAY=":$(cat "$work/display")"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
for dpi in 120 144 192; do
  wine "$reg" add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 \
    || fail "could not set LogPixels to $dpi"
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  WIZARD_SCALE=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
  want_width=$(wizard_px 850) want_height=$(wizard_px 580)
  new_run "-$dpi-dpi"
  start
  [ "$WIDTH" = "$want_width" ] && [ "$HEIGHT" = "$want_height" ] \
    || fail "at $dpi DPI the window is ${WIDTH}x${HEIGHT}, not ${want_width}x${want_height}"
  # Centred: the same margin on both sides, give or take the odd pixel.
  for margins in "$X $((screen_width - X - WIDTH))" "$Y $((screen_height - Y - HEIGHT))"; do
    read -r near far <<< "$margins"
    [ $((near - far)) -le 1 ] && [ $((far - near)) -le 1 ] || fail "at $dpi DPI the window is not centred: ${X},${Y} ${WIDTH}x${HEIGHT}"
  done
  shot "dpi$dpi-0-welcome"
  # Dragged by its title bar to the display's bottom edge, the window keeps
  # 40 logical pixels of itself on the display; dragged back, it is where it was.
  start_x=$X start_y=$Y
  drag_title_to "$((X + $(wizard_px 300)))" "$((screen_height - 1))"
  [ $((Y + $(wizard_px 40))) -le $((screen_height + 1)) ] \
    || fail "at $dpi DPI a drag left only $((screen_height - Y)) pixels of the window on the display"
  dragged_y=$Y
  drag_title_to "$((start_x + $(wizard_px 300)))" "$((start_y + $(wizard_px 25)))"
  [ "$X,$Y" = "$start_x,$start_y" ] || fail "at $dpi DPI the window came back to $X,$Y, not $start_x,$start_y"
  wizard_next; shot "dpi$dpi-1-location"
  wizard_next
  wait_for_text 'Manifest .* lists ' "$run/FenwixSetup.log" 60 || fail "the plan did not arrive at $dpi DPI"
  shot "dpi$dpi-2-preview"
  wizard_next
  wait_for_text 'Installation complete' "$run/FenwixSetup.log" 120 || fail "the installation did not complete at $dpi DPI"
  shot "dpi$dpi-3-installation"
  wizard_advance || fail "Next did not take the click after the installation at $dpi DPI"
  shot "dpi$dpi-4-finished"
  wizard_next
  expect_exit "after Finish at $dpi DPI"
  echo "  $dpi DPI: ${WIDTH}x${HEIGHT} at ${start_x},${start_y} on ${screen_width}x${screen_height}; dragged down, its top stopped at $dragged_y; installed; pages in $shots/dpi$dpi-*.png"
done
WIZARD_SCALE=1
wineserver -k >/dev/null 2>&1 || true
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
export DISPLAY=$outer_display

echo "PASS"
