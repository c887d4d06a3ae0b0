#!/usr/bin/env bash
# The release artefact: FenwixSetup.exe built with the real download bases,
# stripped, into dist/, with its size and SHA-256; signed with osslsigncode
# when a code-signing certificate is given. FenwixUninstaller.exe goes beside
# it, stripped and signed the same way: the maker hands it to
# `fenwix_make_release --uninstaller`, which ships it in every release. What the
# licences of the libraries linked in ask of a release is in docs/windows.md
# ("Licences").
#
#   tools/windows_release.sh --release-keys PEM[;PEM...] | --unsigned
#                            [--primary-base URL] [--release-base URL]
#                            [--cert CERT.pem --key KEY.pem | --pkcs12 FILE.p12]
#                            [--pass-file FILE] [--timestamp URL] [--dist FOLDER]
#
# Without --primary-base / --release-base the bases are the build's defaults
# (FENWIX_PRIMARY_BASE and FENWIX_RELEASE_BASE in CMakeLists.txt). A release
# never carries a CA bundle: it trusts Windows' certificate store.
# --release-keys builds in the public keys whose signatures it requires on a
# manifest (FENWIX_RELEASE_KEYS, docs/release-signing.md). A program without
# keys installs whatever manifest its sources serve and offers to start the
# Fenwix.exe it lists with administrator rights, so the command refuses to
# build one unless --unsigned says so in so many words.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

primary= release= release_keys= unsigned= cert= key= pkcs12= pass_file= timestamp= dist=$PWD/dist
while [ $# -gt 0 ]; do
  case $1 in
    --primary-base) primary=$2; shift 2 ;;
    --release-base) release=$2; shift 2 ;;
    --release-keys) release_keys=$2; shift 2 ;;
    --unsigned) unsigned=yes; shift ;;
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --pkcs12) pkcs12=$2; shift 2 ;;
    --pass-file) pass_file=$2; shift 2 ;;
    --timestamp) timestamp=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
if { [ -n "$cert" ] && [ -z "$key" ]; } || { [ -z "$cert" ] && [ -n "$key" ]; }; then
  echo "--cert and --key go together" >&2
  exit 2
fi
if [ -n "$release_keys" ] && [ -n "$unsigned" ]; then
  echo "--release-keys and --unsigned exclude each other" >&2
  exit 2
fi
if [ -z "$release_keys" ] && [ -z "$unsigned" ]; then
  cat >&2 <<'EOF'
A release needs the public key of the release signing key: --release-keys PEM.
Make the key pair once (README, "Making a release"), keep the private half off
the build machine's shared folders, and pass the public half here. To build a
program that checks no signatures anyway, say --unsigned.
EOF
  exit 2
fi
if [ -n "$unsigned" ]; then
  cat >&2 <<'EOF'
WARNING: --unsigned: this FenwixSetup.exe checks no release signatures. It
installs whatever manifest its download sources serve, and its Finish page
starts the Fenwix.exe that manifest lists with administrator rights: whoever
controls a download source or the network path to it controls the installed
program.
EOF
fi

build=build-windows
settings=(-DFENWIX_CA_BUNDLE= -DFENWIX_RELEASE_KEYS="$release_keys")
[ -n "$primary" ] && settings+=(-DFENWIX_PRIMARY_BASE="$primary")
[ -n "$release" ] && settings+=(-DFENWIX_RELEASE_BASE="$release")
if [ -z "$primary" ] || [ -z "$release" ]; then
  # The defaults, also when an earlier release of this build tree chose others.
  defaults=$(sed -n 's/^set(FENWIX_\(PRIMARY\|RELEASE\)_BASE "\([^"]*\)"$/\1 \2/p' CMakeLists.txt)
  [ -z "$primary" ] && settings+=(-DFENWIX_PRIMARY_BASE="$(sed -n 's/^PRIMARY //p' <<< "$defaults")")
  [ -z "$release" ] && settings+=(-DFENWIX_RELEASE_BASE="$(sed -n 's/^RELEASE //p' <<< "$defaults")")
fi
tools/windows_program.sh "$build" -- "${settings[@]}"

mkdir -p "$dist"
if [ -n "$cert" ] || [ -n "$pkcs12" ]; then
  fenwix_ensure_packages osslsigncode
  signed="signed"
else
  signed="not signed (no --cert/--key or --pkcs12 given)"
fi
# ship PROGRAM DESCRIPTION: build-windows/bin/PROGRAM.exe, stripped, into dist/.
ship() {
  local unsigned=$dist/$1.unsigned.exe
  x86_64-w64-mingw32-strip -o "$unsigned" "$build/bin/$1.exe"
  rm -f "$dist/$1.exe"
  if [ -n "$cert" ] || [ -n "$pkcs12" ]; then
    local sign=(osslsigncode sign -h sha256 -n "$2" -i "https://fenwix.example/")
    if [ -n "$pkcs12" ]; then sign+=(-pkcs12 "$pkcs12"); else sign+=(-certs "$cert" -key "$key"); fi
    [ -n "$pass_file" ] && sign+=(-readpass "$pass_file")
    [ -n "$timestamp" ] && sign+=(-ts "$timestamp")
    "${sign[@]}" -in "$unsigned" -out "$dist/$1.exe" >/dev/null
    rm -f "$unsigned"
  else
    mv -f "$unsigned" "$dist/$1.exe"
  fi
}
ship FenwixSetup "Fenwix Setup"
ship FenwixUninstaller "Fenwix Uninstaller"
for program in FenwixSetup FenwixUninstaller; do
  size=$(stat -c %s "$dist/$program.exe")
  echo "dist/$program.exe: $size bytes ($(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }') MiB), $signed"
  echo "SHA-256: $(sha256sum "$dist/$program.exe" | cut -d' ' -f1)"
done
