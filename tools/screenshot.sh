#!/usr/bin/env bash
# Starts the editor under a virtual X server, waits, and saves a screenshot of
# the whole screen: tools/screenshot.sh BINARY OUT.png [SECONDS] [ARGS...]
set -euo pipefail
bin="$1"; out="$2"; wait="${3:-3}"; shift 3 || shift $#
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$0" "${@:3}" & pid=$!
  sleep "$2"
  import -window root "$1"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' "$bin" "$out" "$wait" "$@"
