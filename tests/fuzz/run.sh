#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build directory, and runs each of
# them for SECONDS, all at once (one process each).
#
#   tests/fuzz/run.sh SECONDS [TARGET...]
#
# Targets: config_file dive_data_file table1 table2 table3 import_uddf
# import_csv utf8 (default: all).
# Build directory: build-fuzz/ (or $TAVRO_FUZZ_BUILD). Each target starts from
# its committed seeds (tests/fuzz/corpus/TARGET, never written to) and keeps
# what it finds in BUILD/corpus/TARGET, so later runs go on from there. An
# input that breaks a check or a sanitizer is saved as BUILD/findings/TARGET-*
# and the script fails.
set -euo pipefail

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TAVRO_FUZZ_BUILD:-$root/build-fuzz}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(config_file dive_data_file table1 table2 table3 import_uddf import_csv utf8)

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined"
flags+=" -fno-sanitize-recover=all"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Fuzz \
  -DCMAKE_CXX_FLAGS_FUZZ="$flags" -DTAVRO_FUZZ=ON -DTAVRO_BENCHMARKS=OFF -DTAVRO_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

mkdir -p "$build/findings" "$build/logs"
# The targets' working directories: in memory where the machine has it, as
# the data file target writes and renames files for every input.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  "$build/tests/${t}_fuzz" "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$build/logs/$t.log
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  printf '%-16s %s: %s executions in %s s (log %s)\n' "$t" "$status" "${runs:-?}" \
    "${time:-?}" "$log"
  if [ $status = FAILED ]; then tail -n 60 "$log"; fi
done
exit $failed
