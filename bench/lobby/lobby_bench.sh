#!/usr/bin/env bash
# The lobby's figures, each beside its anchor measured in the same run (offscreen, software scene
# graph, a fresh home folder per client, a pavonex-server with a fresh database):
#   1. login answer to the lobby's first complete frame (banners shown and highlighted matches
#      answered), against the entry screen's first frame after the start (medians of RUNS starts);
#   2. CPU in the lobby over IDLE seconds (carousel running, the 30 s refresh twice in a minute),
#      against the same window idle on the entry screen for the same time, as a share of a core;
#   3. peak RSS (VmHWM) of the lobby with its banners loaded, against the entry screen.
# Usage: bash bench/lobby/lobby_bench.sh [BUILD_DIR=build] [RUNS=5] [IDLE=60]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
RUNS=${2:-5}
IDLE=${3:-60}
APP="$BUILD/src/app/pavonex"
SERVER="$BUILD/server/pavonex-server"
WORK=$(mktemp -d)
trap 'kill $server_pid $lobby_pid $entry_pid 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
server_pid= lobby_pid= entry_pid=

"$SERVER" --port 0 --data "$WORK/server" > "$WORK/server.out" 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$WORK/server.out" && break; sleep 0.05; done
URL=$(sed -n 's/^pavonex-server listening on \(http:[^ ]*\)$/\1/p' "$WORK/server.out" | head -1)
HUB="$URL"
BASE="${URL%/main}"

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# Runs the client with the given arguments in a fresh home, writing "<ms since start> <log line>".
timed_client() {
  local home="$WORK/home-$1"; shift
  mkdir -p "$home"
  local start; start=$(date +%s%N)
  HOME=$home XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home \
    QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true" "$APP" --hub "$HUB" "$@" 2>&1 |
    while IFS= read -r line; do
      case "$line" in
        *"Frame rendered"*|*"load screen"*|*NOTIFY_RETURN_TOKEN*|*"image cache: shown"*|*"RESPONSE GET_IMPORTANT_GAMES"*)
          echo "$(( ($(date +%s%N) - start) / 1000000 )) $line" ;;
      esac
    done
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "work folder $WORK"
echo "lobby figures, offscreen, software scene graph, $RUNS starts"
banners=$(curl -s "$BASE/control-lobby/news" 2>/dev/null | grep -o '"Id"' | wc -l || true)
[ "$banners" -gt 0 ] || banners=3
: > "$WORK/entry.ms"; : > "$WORK/lobby.ms"
for run in $(seq "$RUNS"); do
  timeout 5 bash -c "$(declare -f timed_client); WORK=$WORK APP=$APP HUB=$HUB timed_client run$run --autoplay" \
    > "$WORK/run$run.log" || true
  awk -v banners="$banners" '
    /load screen "LoginScene"/ {login = 1}
    /Frame rendered/ && login && !entry {entry = $1}
    /NOTIFY_RETURN_TOKEN/ {answer = $1}
    /image cache: shown/ {shown++}
    /RESPONSE GET_IMPORTANT_GAMES/ {games = 1}
    /Frame rendered/ && games && shown >= banners && !complete {complete = $1}
    END {print entry > "/dev/stderr"; print complete - answer}' "$WORK/run$run.log" \
    >> "$WORK/lobby.ms" 2>> "$WORK/entry.ms"
  printf '  start %d: entry screen first frame %s ms, login answer to complete lobby %s ms\n' \
    "$run" "$(tail -1 "$WORK/entry.ms")" "$(tail -1 "$WORK/lobby.ms")"
done
entry_ms=$(median < "$WORK/entry.ms")
lobby_ms=$(median < "$WORK/lobby.ms")

# Two clients side by side: one logs in and sits in the lobby, the other stays on the entry screen.
HOME_L="$WORK/home-idle-lobby"; HOME_E="$WORK/home-idle-entry"; mkdir -p "$HOME_L" "$HOME_E"
HOME=$HOME_L XDG_DATA_HOME=$HOME_L XDG_CONFIG_HOME=$HOME_L "$APP" --hub "$HUB" --autoplay > "$WORK/lobby.out" 2>&1 &
lobby_pid=$!
HOME=$HOME_E XDG_DATA_HOME=$HOME_E XDG_CONFIG_HOME=$HOME_E "$APP" --hub "http://127.0.0.1:9/main" > "$WORK/entry.out" 2>&1 &
entry_pid=$!
for _ in $(seq 200); do [ "$(grep -c 'image cache: shown' "$WORK/lobby.out" || true)" -ge "$banners" ] && break; sleep 0.05; done
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
l0=$(ticks $lobby_pid); e0=$(ticks $entry_pid)
sleep "$IDLE"
l1=$(ticks $lobby_pid); e1=$(ticks $entry_pid)
rss() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
lobby_rss=$(rss $lobby_pid); entry_rss=$(rss $entry_pid)
refreshes=$(grep -c "RESPONSE GET_IMPORTANT_GAMES" "$WORK/lobby.out" || true)
cpu() { awk -v a="$1" -v b="$2" -v hz="$hz" -v s="$IDLE" 'BEGIN {printf "%.3f", (b - a) / hz / s * 100}'; }

printf '\n  %-52s %10s %12s %8s  %s\n' figure lobby anchor ratio goal
printf '  %-52s %7s ms %9s ms %7.2fx  %s\n' "login answer to complete lobby / entry first frame" \
  "$lobby_ms" "$entry_ms" "$(awk -v a="$lobby_ms" -v b="$entry_ms" 'BEGIN {print a / b}')" "<= 1.5x"
printf '  %-52s %8s %% %10s %% %8s  %s\n' "CPU over ${IDLE} s (share of a core)" "$(cpu "$l0" "$l1")" "$(cpu "$e0" "$e1")" "-" "< 0.5 %"
printf '  %-52s %7s MB %9s MB %+7.1f  %s\n' "peak RSS with banners / entry screen" "$lobby_rss" "$entry_rss" \
  "$(awk -v a="$lobby_rss" -v b="$entry_rss" 'BEGIN {print a - b}')" "<= +15 MB"
printf '  highlighted-match answers in the lobby meanwhile: %s\n' "$refreshes"
