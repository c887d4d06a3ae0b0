#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
#   tools/fuzz.sh manifest|entry|reg_file [SECONDS] [extra libFuzzer options...]
# The seeds in tests/fuzz/corpus/ are copied into a working corpus under the
# build folder, so the run's discoveries never land in the repository; a
# crashing input is written there too (crash-*), to be added as a seed.
set -euo pipefail

target=${1:?usage: tools/fuzz.sh manifest|entry|reg_file [SECONDS] [libFuzzer options...]}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))
case "$target" in
  manifest) seeds=manifest ;;
  entry) seeds=entries ;;
  reg_file) seeds=reg_file ;;
  *) echo "unknown fuzzer: $target" >&2; exit 2 ;;
esac

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FENWIX_FUZZ_BUILD_DIR:-$source_dir/build-fuzz}

# libstdc++ 12's <expected> needs clang 17 or later.
if ! command -v clang++-19 >/dev/null; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang-19 libclang-rt-19-dev
fi

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-19 -DFENWIX_FUZZ=ON -DFENWIX_BUILD_TESTS=OFF -DFENWIX_BUILD_UI=OFF
cmake --build "$build_dir" --target "${target}_fuzzer"

work="$build_dir/fuzz-$target"
mkdir -p "$work/corpus"
cp -n "$source_dir/tests/fuzz/corpus/$seeds/"* "$work/corpus/" 2>/dev/null || true
dict=()
if [[ -f "$source_dir/tests/fuzz/$target.dict" ]]; then
  dict=(-dict="$source_dir/tests/fuzz/$target.dict")
fi
cd "$work"
exec "$build_dir/bin/${target}_fuzzer" "${dict[@]}" -max_total_time="$seconds" -max_len=4096 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" corpus
