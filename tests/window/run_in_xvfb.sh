#!/usr/bin/env bash
# Runs a command inside an X server of its own: Xvfb on a display number it picks
# itself (so that parallel runs never race each other for one), with GLX through
# Mesa. Usage: run_in_xvfb.sh COMMAND [ARGUMENTS...]; XVFB_SCREEN sets the screen
# (1920x1080x24 unless given).
set -euo pipefail

ready="$(mktemp)"
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -f "$ready"
}
trap cleanup EXIT

# True once the server has written its display number and takes connections.
start_server() {
  : >"$ready"
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
    3>"$ready" 2>/dev/null &
  server=$!
  # The number may come in pieces; it ends with a newline.
  for _ in $(seq 1 200); do
    if [ "$(wc -l <"$ready")" -ge 1 ]; then break; fi
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.05
  done
  [ "$(wc -l <"$ready")" -ge 1 ] || return 1
  export DISPLAY=":$(head -n 1 "$ready")"
  for _ in $(seq 1 40); do
    if xdotool getdisplaygeometry >/dev/null 2>&1; then
      # Still ours: a server that lost its number to one started otherwise ends at once.
      kill -0 "$server" 2>/dev/null && return 0
      return 1
    fi
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.025
  done
  return 1
}

started=false
for _ in 1 2 3 4 5; do
  if start_server; then started=true; break; fi
  cleanup
  server=""
  ready="$(mktemp)"
done
if [ "$started" != true ]; then echo "Xvfb did not start" >&2; exit 1; fi

# LeakSanitizer's tracer now and then crashes at exit while the GL driver's
# threads go away ("Tracer caught signal 11"): the sanitizer failed, not the test,
# so such a run is made once more. A leak it finds fails as usual.
log="$(mktemp)"
status=0
"$@" 2>"$log" || status=$?
cat "$log" >&2
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
  echo "run_in_xvfb.sh: LeakSanitizer itself failed; running once more" >&2
  status=0
  "$@" || status=$?
fi
rm -f "$log"
exit "$status"
