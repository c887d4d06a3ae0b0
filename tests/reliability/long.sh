#!/usr/bin/env bash
# The long form of the reliability campaign; ./test.sh runs the short form.
#   tests/reliability/long.sh [FUZZ_SECONDS]
# 1. Builds build/ and runs the reliability tests: the crash matrix once over a
#    larger release (FENWIX_RELIABILITY_LONG=1; it is deterministic), the
#    network, hostile-manifest and disk tests repeated (FENWIX_RELIABILITY_REPEAT,
#    default 10), so a fault that shows only now and then gets its chances.
# 2. Runs the three fuzzers side by side for FUZZ_SECONDS each (default 1800: half
#    an hour), in build-fuzz/ with clang; a finding is written there as
#    crash-*/timeout-* and makes this script fail.
# Results go to build/reliability-long/; the summary is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/packages.sh

fuzz_seconds=${1:-1800}
repeat=${FENWIX_RELIABILITY_REPEAT:-10}
out=build/reliability-long
fenwix_ensure_packages "${FENWIX_BUILD_PACKAGES[@]}" "${FENWIX_TEST_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
tests=(network_faults_test hostile_manifest_test disk_faults_test disk_space_test crash_matrix_test)
cmake --build build -j2 --target "${tests[@]}"
rm -rf "$out"
mkdir -p "$out"

status=0
for test in "${tests[@]}"; do
  start=$(date +%s)
  rounds=$([ "$test" = crash_matrix_test ] && echo 1 || echo "$repeat")
  if FENWIX_RELIABILITY_LONG=1 "build/bin/$test" --gtest_repeat="$rounds" --gtest_brief=1 >"$out/$test.log" 2>&1; then
    verdict=passed
  else
    verdict=FAILED
    status=1
  fi
  echo "$test: $verdict, $rounds round(s) in $(( $(date +%s) - start )) s (log: $out/$test.log)" | tee -a "$out/summary.txt"
done

# The fuzzers at once, one core each. A starved process can look hung, so the
# per-input limit is generous; real hangs in these parsers would take forever.
targets=(manifest entry reg_file)
pids=()
for target in "${targets[@]}"; do
  tools/fuzz.sh "$target" "$fuzz_seconds" -timeout=120 >"$out/fuzz-$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then verdict=passed; else verdict=FAILED; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz-$target.log" | grep -o '[0-9]*$' || echo "?")
  echo "${target}_fuzzer: $verdict, $fuzz_seconds s, $runs inputs (log: $out/fuzz-$target.log)" | tee -a "$out/summary.txt"
done

echo
cat "$out/summary.txt"
exit "$status"
