#!/usr/bin/env bash
# Sets up when needed, then runs every test: the C++ tests and the interop tests with the official
# SignalR JS client, all through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${PAVONEX_BUILD_DIR:-build}
if [ -f tests/interop/package-lock.json ]; then
  (cd tests/interop && npm ci --no-audit --no-fund --loglevel=error)
fi
# Re-configure so CTest sees the interop test once its packages are present.
cmake "$BUILD_DIR" >/dev/null
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600
