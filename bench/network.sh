#!/usr/bin/env bash
# Download and install-plan throughput of the network layer beside the curl
# command line, on one local HTTPS server (127.0.0.1 only).
#   bench/network.sh [BYTES [FILES [ROUNDS]]]   defaults: 1 GiB, 1000 files, 3 rounds
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FENWIX_BENCH_BUILD:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENWIX_BUILD_UI=OFF >/dev/null
cmake --build "$build_dir" -j2 --target bench_network >/dev/null
"$build_dir/bin/bench_network" "$@"
