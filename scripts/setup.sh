#!/usr/bin/env bash
# Installs what Pavonex needs on Debian 12 (only what is missing) and builds it into build/.
# Used by scripts/play.sh and scripts/test.sh; safe to run again.
# Arguments: the CMake targets to build (default: everything).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-websockets-dev qt6-multimedia-dev
  qt6-svg-dev qt6-qpa-plugins qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtwebsockets qml6-module-qtmultimedia
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libsodium-dev qtkeychain-qt6-dev libsecret-1-0 qcoro-qt6-dev libsimdjson-dev rapidjson-dev libsqlite3-dev libqt6sql6-sqlite
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  dbus-daemon
  fonts-dejavu-core fonts-droid-fallback libgl1-mesa-dri libglx-mesa0 libegl-mesa0 xvfb x11-apps netpbm
  fairy-stockfish
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js with npm runs the interop tests against the official SignalR client; a machine that
# already has a node with its own npm keeps it.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${PAVONEX_BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
echo "setup: built into $BUILD_DIR"
