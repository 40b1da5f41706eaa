#!/usr/bin/env bash
# The match screen's figures, each beside its anchor measured in the same run (offscreen, software
# scene graph, a fresh home folder per client, a pavonex-server with a fresh database and no bots):
#   1. CPU while waiting for the opponent's move (opponent's total clock and turn ring running),
#      over IDLE seconds, as a share of a core, against a bare Qt Quick window draining one ring
#      of the same size at the same step rate over the same seconds (drawn by a Canvas, and again
#      by the client's own ring item, bench_match_screen --ring-window);
#   2. peak RSS (VmHWM) at the end of that wait, board and both players' art loaded, against the
#      same client's peak in the lobby after login, before the match;
#   3. NOTIFY_MATCHMAKING_DONE to the first frame with the full board on screen, in a fresh client,
#      against a bare board of 90 rectangles (BareBoard.qml) loaded in a fresh process of
#      bench_match_screen --bare-board, from the start of its load to its first frame (medians of
#      RUNS starts of each; bench_match_screen measures the same in one process, match after match).
# The measured client is driven through its automation surface; the opponent is a second client
# that only logs in (--autoplay) and never moves. The control surface seats the two, the opponent
# as Red, so the measured client waits for the whole of the opponent's first turn.
# Usage: bash bench/match/match_bench.sh [BUILD_DIR=build] [RUNS=3] [IDLE=18] [STAKE=0]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
RUNS=${2:-3}
IDLE=${3:-18}
STAKE=${4:-0}
APP="$BUILD/src/app/pavonex"
SERVER="$BUILD/server/pavonex-server"
BARE="$BUILD/bench/client_startup/bench_client_startup_bare_window"
BOARD_ANCHOR="$BUILD/bench/match/bench_match_screen"
for program in "$APP" "$SERVER" "$BARE" "$BOARD_ANCHOR"; do
  [ -x "$program" ] || { echo "missing $program: cmake --build $BUILD --target pavonex pavonex-server bench_client_startup_bare_window bench_match_screen" >&2; exit 2; }
done
# The turn of each stake level in seconds (the server's clock table); the ring drains in 100 steps.
TURN_S=$(echo "30 60 60 90 120" | cut -d' ' -f$((STAKE + 1)))
STEP_MS=$((TURN_S * 10))
# The wait is measured from about 2 s into the turn and must end before its last 10 s, when the
# remaining seconds pulse on every frame (a short animation the bare ring window does not have).
[ "$IDLE" -le $((TURN_S - 12)) ] || { echo "IDLE must end before the last 10 s of the ${TURN_S} s turn (at most $((TURN_S - 12)) s; a higher STAKE has a longer turn)" >&2; exit 2; }

WORK=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

"$SERVER" --port 0 --data "$WORK/server" --control --bot-wait 0 > "$WORK/server.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q "listening on" "$WORK/server.out" && break; sleep 0.05; done
HUB=$(sed -n 's/^pavonex-server listening on \(http:[^ ]*\)$/\1/p' "$WORK/server.out" | head -1)
BASE="${HUB%/main}"
[ -n "$HUB" ] || { echo "the server did not start" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
control() { curl -sf -X "$1" "$BASE$2"; }
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

# Starts the client in a fresh home (name, then its arguments), its output stamped with the ms
# since the start into $WORK/NAME.log; sets client_pid.
start_client() {
  local name=$1; shift
  local home="$WORK/home-$name"
  mkdir -p "$home"
  local start; start=$(now_ms)
  HOME=$home XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home \
    QT_LOGGING_RULES=${FRAME_LOG:+qt.scenegraph.time.renderloop=true} "$APP" --hub "$HUB" "$@" > >(while IFS= read -r line; do
      t=${EPOCHREALTIME/[.,]/}; echo "$((t / 1000 - start)) $line"; done > "$WORK/$name.log") 2>&1 &
  client_pid=$!
  pids+=("$client_pid")
}
# The automation address of client NAME, once it printed it.
surface_of() {
  for _ in $(seq 200); do
    local url; url=$(sed -n 's/^[0-9]* pavonex automation on \(http:[^ ]*\)$/\1/p' "$WORK/$1.log" | head -1)
    [ -n "$url" ] && { echo "$url"; return; }
    sleep 0.05
  done
  echo "client $1 printed no automation address" >&2; exit 1
}
wait_for() { curl -sf -X POST "$1/wait" -d "$2" > /dev/null || { echo "client never reached $2" >&2; exit 1; }; }
login() {
  curl -sf -X POST "$1/tap" -d '{"path": "LoginScene/startPanel/btnPlaynow"}' > /dev/null
  wait_for "$1" '{"for": "scene", "name": "HomeScene", "timeout": 60}'
}
user_id() { curl -sf "$1/state" | sed -n 's/.*"user":{[^}]*"id":"\([0-9]*\)".*/\1/p'; }
# Seats player NAME's user against the opponent, the opponent as Red; prints the match id.
seat() {
  control POST "/control-match/start?player1=$1&player2=$opponent_id&game=1&stake=$STAKE&red=2" |
    sed -n 's/.*"MatchId":\([0-9]*\).*/\1/p'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# CPU time of a process in nanoseconds, summed over its threads (the scheduler's own count: clock
# ticks of 10 ms are too coarse for the few hundredths of a second a quiet wait takes).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f", ns}'; }
rss() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
BOARD='{"for": "element", "path": "PlayChessScene/grid/4 - 9", "timeout": 60}'

echo "work folder $WORK"
echo "match figures, offscreen, software scene graph, stake $STAKE (turn ${TURN_S} s, ring step ${STEP_MS} ms)"
echo "shared machine: other work may run beside it; both sides of each figure share its load"

# The opponent: logs in and never moves.
start_client opponent --autoplay
for _ in $(seq 400); do
  opponent_id=$(control GET /control/users | grep -o '"UserId":[0-9]*' | head -1 | cut -d: -f2 || true)
  [ -n "$opponent_id" ] && break; sleep 0.05
done
[ -n "$opponent_id" ] || { echo "the opponent did not log in" >&2; exit 1; }

# 3. Matchmaking done to the full board, with the render loop logging each frame.
: > "$WORK/bare.ms"; : > "$WORK/board.ms"
for run in $(seq "$RUNS"); do
  FRAME_LOG=1 start_client "timed$run" --automation 0
  url=$(surface_of "timed$run")
  login "$url"
  match=$(seat "$(user_id "$url")")
  wait_for "$url" "$BOARD"
  # The match screen loads its art synchronously, so the first frame after its load shows the
  # full board. Two more seconds, frames logged, give the frame rate of the wait that follows.
  sleep 3
  awk '
    /NOTIFY NOTIFY_MATCHMAKING_DONE/ && !done {done = $1}
    /load screen "PlayChessScene"/ && !scene {scene = $1}
    /Frame rendered/ && scene && !board {board = $1}
    /Frame rendered/ && board && $1 >= board + 1000 && $1 < board + 3000 {waiting++}
    END {
      print board - done
      printf "%.1f\n", waiting / 2 > "'"$WORK/fps"'"
    }' "$WORK/timed$run.log" >> "$WORK/board.ms"
  "$BOARD_ANCHOR" --bare-board 2>/dev/null | sed -n 's/^bare board load to first frame \([0-9.]*\) ms.*$/\1/p' >> "$WORK/bare.ms"
  printf '  start %d: matchmaking done to full board %s ms, then %s frames/s waiting; bare board %s ms\n' \
    "$run" "$(tail -1 "$WORK/board.ms")" "$(cat "$WORK/fps")" "$(tail -1 "$WORK/bare.ms")"
  control POST "/control-match/finish?id=$match&type=5" > /dev/null || true
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
done
bare_ms=$(median < "$WORK/bare.ms")
board_ms=$(median < "$WORK/board.ms")

# 1 and 2. The waiting client, without frame logging, beside the bare ring window.
start_client waiting --automation 0
waiting_pid=$client_pid
url=$(surface_of waiting)
login "$url"
sleep 3
lobby_rss=$(rss "$waiting_pid")
sed "s/STEP_MS/$STEP_MS/" bench/match/RingWindow.qml > "$WORK/RingWindow.qml"
"$BARE" "$WORK/RingWindow.qml" > "$WORK/ring.out" 2>&1 &
ring_pid=$!
pids+=("$ring_pid")
# The same bare window with its ring drawn by the client's own ring item.
"$BOARD_ANCHOR" --ring-window "$STEP_MS" > "$WORK/gauge.out" 2>&1 &
gauge_pid=$!
pids+=("$gauge_pid")
match=$(seat "$(user_id "$url")")
wait_for "$url" "$BOARD"
sleep 1
w0=$(cpu_ns "$waiting_pid"); r0=$(cpu_ns "$ring_pid"); g0=$(cpu_ns "$gauge_pid")
sleep "$IDLE"
w1=$(cpu_ns "$waiting_pid"); r1=$(cpu_ns "$ring_pid"); g1=$(cpu_ns "$gauge_pid")
match_rss=$(rss "$waiting_pid")
side=$(curl -sf "$url/state" | grep -o '"side":"[a-z]*"' || true)
moves=$(grep -c "NOTIFY NOTIFY_CHESS_MOVE" "$WORK/waiting.log" || true)
ended=$(grep -c "NOTIFY NOTIFY_MATCH_END" "$WORK/waiting.log" || true)
cpu() { awk -v a="$1" -v b="$2" -v s="$IDLE" 'BEGIN {printf "%.3f", (b - a) / 1e9 / s * 100}'; }
wait_cpu=$(cpu "$w0" "$w1"); ring_cpu=$(cpu "$r0" "$r1"); gauge_cpu=$(cpu "$g0" "$g1")

printf '\n  %-52s %10s %12s %8s  %s\n' figure match anchor ratio goal
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
printf '  %-52s %8s %% %10s %% %7sx  %s\n' "CPU waiting ${IDLE} s / bare ring window (share of a core)" \
  "$wait_cpu" "$ring_cpu" "$(ratio "$wait_cpu" "$ring_cpu")" "<= 1.5x, < 2 %"
printf '  %-52s %8s %% %10s %% %7sx  %s\n' "  the same / bare window with the client's ring item" \
  "$wait_cpu" "$gauge_cpu" "$(ratio "$wait_cpu" "$gauge_cpu")" "-"
printf '  %-52s %7s MB %9s MB %+7.1f  %s\n' "peak RSS in the match / in the lobby" "$match_rss" "$lobby_rss" \
  "$(awk -v a="$match_rss" -v b="$lobby_rss" 'BEGIN {print a - b}')" "<= +25 MB"
printf '  %-52s %7s ms %9s ms %7.2fx  %s\n' "matchmaking done to full board / bare 90-rect board" \
  "$board_ms" "$bare_ms" "$(awk -v a="$board_ms" -v b="$bare_ms" 'BEGIN {print a / b}')" "<= 1.5x"
printf '  waiting client: %s in match %s; moves seen %s, match ended during the wait %s (both 0 when sound)\n' \
  "${side:-side unknown}" "$match" "$moves" "$ended"
