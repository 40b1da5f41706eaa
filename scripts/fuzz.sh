#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a bounded time (default 60 s):
#
#   scripts/fuzz.sh TARGET [SECONDS]      e.g. scripts/fuzz.sh wire_record 300
#
# TARGET is a name from tests/fuzz/<name>_fuzz.cpp. The first run configures build-fuzz with clang
# and -DPAVONEX_FUZZ=ON (address and undefined-behaviour sanitizers); only the fuzz targets and the
# libraries they need are built there. The committed seeds in tests/fuzz/corpus/TARGET are read,
# never written: inputs the fuzzer finds go to build-fuzz/corpus/TARGET (copy the few worth keeping
# into the seeds by hand), crashes and hangs to tests/fuzz/crashes/TARGET/ (not committed). Replay
# one with the ordinary build's fuzz_TARGET binary, or with build-fuzz/tests/fuzz/fuzz_TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 TARGET [SECONDS]" >&2
  echo "targets: $(cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||' | tr '\n' ' ')" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
target=$1
seconds=${2:-60}
[ -f "tests/fuzz/${target}_fuzz.cpp" ] || usage
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || usage

build=${PAVONEX_FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DPAVONEX_FUZZ=ON -DPAVONEX_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target "fuzz_${target}"

crashes="tests/fuzz/crashes/${target}"
found="${build}/corpus/${target}"
mkdir -p "$crashes" "$found"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# -max_total_time bounds the run; the outer timeout only guards against a fuzzer that cannot stop.
timeout --kill-after=10 $((seconds + 120)) "$build/tests/fuzz/fuzz_${target}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="${crashes}/" "$found" "tests/fuzz/corpus/${target}"
