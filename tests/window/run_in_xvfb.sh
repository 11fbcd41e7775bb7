#!/usr/bin/env bash
# Runs a command inside an X server of its own: Xvfb on a display number it picks
# itself (so that parallel runs never race for one), with GLX through Mesa.
# Usage: run_in_xvfb.sh COMMAND [ARGUMENTS...]
set -euo pipefail

ready="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$ready" 2>/dev/null &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$ready"
}
trap cleanup EXIT

# Xvfb writes its display number once it accepts connections.
for _ in $(seq 1 200); do
  if [ -s "$ready" ]; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then echo "Xvfb did not start" >&2; exit 1; fi
  sleep 0.05
done
if [ ! -s "$ready" ]; then echo "Xvfb did not start in time" >&2; exit 1; fi

export DISPLAY=":$(head -n 1 "$ready")"
"$@"
