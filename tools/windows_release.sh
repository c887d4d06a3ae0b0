#!/usr/bin/env bash
# The release artefact: FenwixSetup.exe built with the real download bases,
# stripped, into dist/, with its size and SHA-256; signed with osslsigncode
# when a code-signing certificate is given. FenwixUninstaller.exe goes beside
# it, stripped and signed the same way: the maker hands it to
# `fenwix_make_release --uninstaller`, which ships it in every release. Beside it goes the relink kit that
# the LGPL asks for with a statically linked Qt (docs/windows.md, "Qt's licence").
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
# The relink kit: the program's own objects and libraries and the link command,
# so that anyone can link it again against a Qt of their own.
kit=$dist/FenwixSetup-relink
rm -rf "$kit" "$kit.tar.xz"
mkdir -p "$kit"
build_path=$(cd "$build" && pwd)
link=$(cd "$build" && ninja -t commands FenwixSetup | tail -n1)
# After the link the build checks the program's start-up imports with a script
# of this checkout (cmake/check_static_imports.cmake): not part of the relink.
link=${link%%" && cd "*}
for piece in $link; do
  case $piece in
    *.obj|*.a|*.res)
      if [ -e "$build/$piece" ] && [[ $piece != /* ]]; then
        mkdir -p "$kit/$(dirname "$piece")"
        cp "$build/$piece" "$kit/$piece"
      fi ;;
    # The delay-loading import libraries of the system libraries that are no
    # known DLLs, made in the build folder (cmake/FenwixTargets.cmake).
    -L"$build_path"/*)
      folder=${piece#-L"$build_path"/}
      mkdir -p "$kit/$folder"
      cp "$build_path/$folder"/*.a "$kit/$folder/" ;;
  esac
done
# The link's ThinLTO cache is a folder of this machine's build: not part of
# the command anyone else runs; the build folder's own paths become relative.
printf '%s\n' "$link" | sed -E -e 's| "?-Wl,--thinlto-cache-dir=[^ ]*||' -e "s#-L$build_path/#-L#g" \
  > "$kit/link-command.txt"
cat > "$kit/README.txt" <<EOF
Fenwix Setup $(sed -n 's/^project(FenwixSetup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt): objects for relinking

FenwixSetup.exe links Qt 6.4.2 statically. Qt's libraries are under the GNU
LGPL version 3: you may link this program again against a modified Qt.

This folder holds the program's own object files and libraries, as built, at
the paths the link command names, and in delay-import/ the import libraries
through which it loads the system libraries that are not among Windows'
known DLLs only when first called, after it has limited library loading to
the system folder. link-command.txt is the command that made
FenwixSetup.exe (run it from the folder above these paths); point its Qt
paths at your own static Qt 6.4 build and run it. The command is clang++-14
for the x86_64-w64-mingw32 target driving lld 14, with
the libstdc++ and runtime of the MinGW-w64 GCC 12 (posix threads) that
compiled these objects; the Qt it names is LLVM bitcode, which lld compiles
at the link, and a Qt compiled to machine code links the same way. The
Qt and libcurl sources used are Debian's qt6-base 6.4.2+dfsg-10 and curl
7.88.1-10+deb12u15 source packages and Qt Declarative 6.4.2; the project's
tools/windows_deps.sh builds them, with the changes it lists.
EOF
tar -C "$dist" -cJf "$kit.tar.xz" "$(basename "$kit")"
rm -rf "$kit"

for program in FenwixSetup FenwixUninstaller; do
  size=$(stat -c %s "$dist/$program.exe")
  echo "dist/$program.exe: $size bytes ($(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }') MiB), $signed"
  echo "SHA-256: $(sha256sum "$dist/$program.exe" | cut -d' ' -f1)"
done
echo "Relink kit: $kit.tar.xz"
