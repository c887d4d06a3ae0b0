#!/usr/bin/env bash
# Hashes one file with sha256_file, sha256sum and `openssl dgst -sha256` in
# the same run and prints each one's throughput and its ratio to openssl's.
#   bench/sha256.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS]
# Each tool runs ROUNDS times in turn on a file already in the page cache;
# the best time of each counts, so a passing disturbance does not decide.
set -euo pipefail

build_dir=${1:-build}
size_mib=${2:-1024}
rounds=${3:-3}
driver="$build_dir/bin/bench_sha256_file"
if [[ ! -x "$driver" ]]; then
  echo "no $driver: build the target bench_sha256_file first" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/data.bin"
head -c $(( size_mib * 1024 * 1024 )) /dev/urandom > "$file"
cat "$file" > /dev/null

seconds_of() {  # runs the command, prints "<seconds> <digest>"
  local start end digest
  start=$(date +%s.%N)
  digest=$("$@" | grep -oE '[0-9a-f]{64}' | head -n 1)
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v d="$digest" 'BEGIN { printf "%.6f %s\n", e - s, d }'
}

declare -A best digest
tools=(openssl sha256sum sha256_file)
for (( round = 1; round <= rounds; round++ )); do
  for tool in "${tools[@]}"; do
    case "$tool" in
      openssl) result=$(seconds_of openssl dgst -sha256 "$file") ;;
      sha256sum) result=$(seconds_of sha256sum "$file") ;;
      sha256_file) result=$(seconds_of "$driver" "$file") ;;
    esac
    read -r secs hash <<< "$result"
    digest[$tool]=$hash
    if [[ -z "${best[$tool]:-}" ]] || awk -v a="$secs" -v b="${best[$tool]}" 'BEGIN { exit !(a < b) }'; then
      best[$tool]=$secs
    fi
  done
done

for tool in "${tools[@]}"; do
  if [[ "${digest[$tool]}" != "${digest[openssl]}" ]]; then
    echo "digest mismatch: $tool gave ${digest[$tool]}, openssl ${digest[openssl]}" >&2
    exit 1
  fi
done

echo "file: $size_mib MiB, best of $rounds rounds, digest ${digest[openssl]}"
printf '%-12s %10s %12s %18s\n' tool seconds MiB/s "ratio to openssl"
for tool in "${tools[@]}"; do
  awk -v t="$tool" -v s="${best[$tool]}" -v o="${best[openssl]}" -v m="$size_mib" \
    'BEGIN { printf "%-12s %10.3f %12.1f %18.3f\n", t, s, m / s, o / s }'
done
