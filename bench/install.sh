#!/usr/bin/env bash
# A release of FILES files totalling SIZE_MIB, served by nginx on 127.0.0.1,
# installed once by the installer's pipeline (plan, download, verify, commit)
# and once by a reference script that downloads each file with curl, checks it
# with sha256sum and moves it into place. Prints both times, their ratio and
# the installer's memory.
#   bench/install.sh [BUILD_DIR] [FILES] [SIZE_MIB] [PORT]
set -euo pipefail
build_dir=${1:-build}
files=${2:-200}
size_mib=${3:-1024}
port=${4:-48491}
tools="$(cd "$(dirname "$0")/../tools/demo" && pwd)"
for binary in bench_install fenwix_make_release FenwixUninstaller; do
  [ -x "$build_dir/bin/$binary" ] || { echo "no $build_dir/bin/$binary: build it first" >&2; exit 2; }
done

work=$(mktemp -d)
trap '"$tools/serve.sh" stop "$work/server" 2>/dev/null; rm -rf "$work"' EXIT
"$tools/make_ca.sh" "$work/ca"
mkdir -p "$work/release/data"
per_file=$(( size_mib * 1024 * 1024 / files ))
for i in $(seq -w 1 "$files"); do
  head -c "$per_file" /dev/urandom > "$work/release/data/part$i.bin"
done
primary="https://127.0.0.1:$port/files/app/"
release="https://127.0.0.1:$port/fenwix/fenwix-releases/releases/latest/download/"
"$build_dir/bin/fenwix_make_release" --uninstaller "$build_dir/bin/FenwixUninstaller" 1.0.0 "$primary" "$release" "$work/release" "$work/server/www" >/dev/null
rm -rf "$work/release"
"$tools/serve.sh" start "$work/server" "$port" "$work/ca"
find "$work/server/www" -type f -exec cat {} + > /dev/null  # both runs read from the page cache
# The set-up's own gigabytes are written back before anything is timed, so
# that neither run waits for them behind its own writes.
sync

read -r installer_s idle_kib peak_kib < <(HOME="$work/home" "$build_dir/bin/bench_install" \
  "$primary" "$release" "$work/ca/ca.pem" "$work/installed")

# The reference: what a careful script does, file by file.
manifest="$work/server/www/files/app/windows/manifest.json"
mkdir -p "$work/reference"
start=$(date +%s.%N)
grep -oE '"(path|sha256|url)": "[^"]*"' "$manifest" | cut -d'"' -f4 | paste - - - |
while read -r path sha url; do
  mkdir -p "$(dirname "$work/reference/$path")"
  curl -fsS --cacert "$work/ca/ca.pem" -o "$work/reference/$path.tmp" "$url"
  echo "$sha  $work/reference/$path.tmp" | sha256sum -c --quiet -
  mv "$work/reference/$path.tmp" "$work/reference/$path"
done
end=$(date +%s.%N)
reference_s=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')

diff -r "$work/installed/data" "$work/reference/data" >/dev/null || { echo "the two installs differ" >&2; exit 1; }
awk -v f="$files" -v m="$size_mib" -v i="$installer_s" -v r="$reference_s" -v idle="$idle_kib" -v peak="$peak_kib" 'BEGIN {
  printf "install of %d files, %d MiB\n", f, m
  printf "  installer (run_install)       %8.3f s\n", i
  printf "  curl + sha256sum + mv         %8.3f s\n", r
  printf "  ratio installer / reference   %8.3f   (goal: at most 1.10)\n", i / r
  printf "  installer memory: %.1f MiB at rest, %.1f MiB peak, %.1f MiB above rest (goal: under 32)\n", idle / 1024, peak / 1024, (peak - idle) / 1024
}'
