# Sourced: makes a fresh Wine prefix that says Windows 10, the oldest system the
# Windows program supports, for the program's end-to-end check and its demo.
#   fenwix_new_wine_prefix FOLDER
# The prefix's desktop and documents folders stay inside FOLDER: HOME points
# there while Wine runs, so nothing lands in the real home. DISPLAY must be set
# first when the program will show windows: Wine's desktop takes the display
# its server starts with.

fenwix_new_wine_prefix() {
  local folder=$1
  export WINEPREFIX="$folder/prefix" WINEDEBUG=-all
  # No Mono or Gecko install prompts, and no Linux menu entries for the links
  # the installer writes.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
  export HOME="$folder/home"
  mkdir -p "$HOME"
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  wine wineboot -i </dev/null >/dev/null 2>&1 || true
  wine winecfg -v win10 </dev/null >/dev/null 2>&1 || true
  wineserver -w
}

# The Unix path of a Windows path in the prefix (C:\... or Z:\...).
fenwix_unix_path() {
  winepath -u "$1" 2>/dev/null | tr -d '\r'
}
