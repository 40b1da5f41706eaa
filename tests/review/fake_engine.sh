#!/bin/bash
# A UCI engine that misbehaves on purpose, for the review engine's tests. It answers the handshake,
# then the first search properly; the second search it
#   crash:   ends the process (exit 3)
#   hang:    never answers
#   garbage: answers with a move that is none
mode="$1"
searches=0
while IFS= read -r line; do
  case "$line" in
    uci) echo "id name Fake $mode"; echo "uciok" ;;
    isready) echo "readyok" ;;
    go*)
      searches=$((searches + 1))
      if [ "$searches" -eq 1 ]; then
        echo "info depth 1 score cp 12 pv h3e3"
        echo "bestmove h3e3"
      else
        case "$mode" in
          crash) exit 3 ;;
          hang) ;;
          garbage) echo "bestmove zz99 ponder !!" ;;
        esac
      fi ;;
    quit) exit 0 ;;
  esac
done
