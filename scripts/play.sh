#!/usr/bin/env bash
# Sets up, starts the local game server on loopback and opens the client window against it.
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the window opens inside Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh pavonex pavonex-server
BUILD_DIR=${PAVONEX_BUILD_DIR:-build}
PORT=${PAVONEX_PORT:-50001}

"$BUILD_DIR/server/pavonex-server" --port "$PORT" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
sleep 0.5

client=("$BUILD_DIR/src/app/pavonex" --hub "http://127.0.0.1:$PORT/main")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display, running the client under Xvfb"
  QT_QUICK_BACKEND=software xvfb-run -a -s "-screen 0 1080x1920x24" "${client[@]}" "$@"
else
  "${client[@]}" "$@"
fi
