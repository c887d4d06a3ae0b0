#!/usr/bin/env bash
# Builds what FenwixSetup.exe links against beside Windows itself, for 64-bit
# Windows: libcurl 7.88.1 (Debian's curl source package), static, Schannel
# only, with the MinGW-w64 GCC that compiles the rest of the Windows build.
# The result goes to a cache outside the repository, one folder per recipe, so
# a second run (or CI on the same machine) takes seconds:
#   ${FENWIX_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/fenwix-windows-deps}
#
#   tools/windows_deps.sh            build what is missing, then print the prefix
#   tools/windows_deps.sh --check    exit 0 when it is cached, 1 otherwise (builds nothing)
#   tools/windows_deps.sh --print    print the prefix (builds nothing)
#
# Sources are looked for, in this order, in the folders of FENWIX_SOURCES
# (colon-separated; each file may also be given as a path in
# FENWIX_SOURCE_<NAME>) and in the cache's sources/ folder. Every source is a
# Debian source package, and every file is checked against the SHA-256 below
# before it is unpacked. When one is missing and this runs as root, it is fetched with
# `apt-get source --download-only` into the cache (a deb-src entry for the same
# archive is added when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${FENWIX_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/fenwix-windows-deps}
jobs=${FENWIX_JOBS:-2}
mode=${1:-build}

# name|file|sha256
sources=(
  "curl_orig|curl_7.88.1.orig.tar.gz|cdb38b72e36bc5d33d5b8810f8018ece1baa29a8f215b4495e495ded82bbf3c7"
  "curl_debian|curl_7.88.1-10+deb12u15.debian.tar.xz|961b78bc48492c5693e4decb352ddd176f343260a8956f48b2887874048ef23b"
  "curl_dsc|curl_7.88.1-10+deb12u15.dsc|2744f12e3aef161c0361743fa1b318296b122e566e47f381e4a63320fbcc23f4"
)
curl_package="curl=7.88.1-10+deb12u15"

curl_options=(
  --host=x86_64-w64-mingw32 --disable-shared --enable-static --with-schannel --without-openssl
  --enable-http --disable-ftp --disable-file --disable-ldap --disable-ldaps --disable-rtsp
  --disable-dict --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smb
  --disable-smtp --disable-gopher --disable-mqtt --disable-manual --disable-docs
  --disable-alt-svc --disable-hsts --disable-ntlm --disable-kerberos-auth --disable-negotiate-auth
  --without-zlib --without-brotli --without-zstd --without-libidn2 --without-libpsl
  --without-nghttp2 --without-nghttp3 --without-ngtcp2 --without-libssh2 --without-libssh
  --without-librtmp --without-gnutls --without-mbedtls --without-wolfssl --without-rustls
  --without-bearssl --without-winidn --disable-windows-unicode
  # One section per function and datum, so that the program's link drops what
  # it never calls; -Os, since nothing here is hot enough to pay for -O2.
  "CFLAGS=-Os -ffunction-sections -fdata-sections"
)

digest_of() { sha256sum | cut -c1-16; }
# The folder's name changes whenever what it builds changes: the version, the
# source digests, the options and the compiler.
curl_key=$( { printf '%s\n' "${sources[@]}" "${curl_options[@]}"; x86_64-w64-mingw32-gcc-posix --version 2>/dev/null | head -1; } | digest_of)
curl_prefix=$cache/curl-7.88.1-$curl_key

print_prefixes() {
  echo "FENWIX_CURL_PREFIX=$curl_prefix"
}

if [ "$mode" = --check ]; then
  [ -f "$curl_prefix/.complete" ]
  exit
fi
if [ "$mode" = --print ]; then
  print_prefixes
  exit 0
fi

if [ -f "$curl_prefix/.complete" ]; then
  print_prefixes
  exit 0
fi

log() { echo "windows_deps: $*" >&2; }
started=$(date +%s)
elapsed() { local s=$(( $(date +%s) - started )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# --- sources -----------------------------------------------------------------
mkdir -p "$cache/sources"
# One build of a recipe at a time: a second run of the same recipe waits, then
# finds the work done; another recipe (a trial of new options) builds beside it.
exec 9> "$cache/.lock-curl-$curl_key"
if ! flock -n 9; then
  log "another build of libcurl for Windows is running; waiting for it"
  flock 9
fi
if [ -f "$curl_prefix/.complete" ]; then
  print_prefixes
  exit 0
fi
declare -A source_path=()

find_source() {
  local name=$1 file=$2 sha=$3 candidate dir var="FENWIX_SOURCE_${1^^}"
  local -a candidates=()
  [ -n "${!var:-}" ] && candidates+=("${!var}")
  IFS=: read -r -a dirs <<< "${FENWIX_SOURCES:-}"
  for dir in "${dirs[@]}"; do [ -n "$dir" ] && candidates+=("$dir/$file"); done
  candidates+=("$cache/sources/$file")
  for candidate in "${candidates[@]}"; do
    [ -f "$candidate" ] || continue
    if [ "$(sha256sum < "$candidate" | cut -d' ' -f1)" != "$sha" ]; then
      log "$candidate does not have the expected SHA-256 $sha; not used"
      continue
    fi
    source_path[$name]=$candidate
    return 0
  done
  return 1
}

fetch_debian_source() {
  local package=$1
  if [ "$(id -u)" -ne 0 ]; then return 1; fi
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    log "adding a deb-src entry for the archive the machine already uses"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      > /etc/apt/sources.list.d/fenwix-deb-src.sources
    apt-get update -qq
  fi
  (cd "$cache/sources" && apt-get source --download-only -qq "$package" >/dev/null)
}

missing=()
for entry in "${sources[@]}"; do
  IFS='|' read -r name file sha <<< "$entry"
  if ! find_source "$name" "$file" "$sha"; then
    fetch_debian_source "$curl_package" || true
    find_source "$name" "$file" "$sha" || missing+=("$file (SHA-256 $sha)")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  log "missing sources:"
  printf '  %s\n' "${missing[@]}" >&2
  log "put them in a folder named by FENWIX_SOURCES, or run as root with a deb-src entry" \
      "(apt-get source $curl_package)"
  exit 1
fi

work=$cache/work-curl-$curl_key
rm -rf "$work"
mkdir -p "$work"
# The Debian source package is unpacked with its patches, as Debian builds it.
unpack_dsc() {
  local dest=$1 dir entry name file
  dir=$(mktemp -d "$work/dsc.XXXX")
  for entry in "${sources[@]}"; do
    IFS='|' read -r name file _ <<< "$entry"
    cp "${source_path[$name]}" "$dir/$file"
  done
  dpkg-source --no-check -x "$dir"/*.dsc "$dest" >/dev/null
  rm -rf "$dir"
}

# --- libcurl -----------------------------------------------------------------
log "libcurl 7.88.1 for Windows: configure and build into $cache (about a minute)"
rm -rf "$curl_prefix"
unpack_dsc "$work/curl"
(
  cd "$work/curl"
  ./configure "${curl_options[@]}" --prefix="$curl_prefix" \
    CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib \
    > "$work/curl-configure.log" 2>&1 || { tail -30 "$work/curl-configure.log" >&2; exit 1; }
  make -C lib -j"$jobs" > "$work/curl-build.log" 2>&1 || { tail -30 "$work/curl-build.log" >&2; exit 1; }
  make -C lib install > /dev/null
  make -C include install > /dev/null
)
touch "$curl_prefix/.complete"
rm -rf "$work"
log "libcurl done after $(elapsed)"
print_prefixes
