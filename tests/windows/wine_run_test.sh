#!/usr/bin/env bash
# The Windows test emulator with stand-ins for Wine: a program that failed without
# writing anything is run once more with Wine's errors shown; one that wrote
# anything, to either stream, is never run again. Streams and status pass through.
#
#   wine_run_test.sh scripts/windows/wine-run.sh
set -euo pipefail
wine_run="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/prefix"
touch "$work/prefix/.zelvo-ready"
# A server runs already, so the emulator starts none.
printf '#!/bin/sh\nexit 1\n' >"$work/wineserver"
# Each "program" plays one way of ending; every run is noted in runs.
cat >"$work/wine" <<'EOF'
#!/usr/bin/env bash
echo "$1" >>"$FAKE_DIR/runs"
case "$1" in
  fails-silently-once)
    [ -f "$FAKE_DIR/failed" ] || { touch "$FAKE_DIR/failed"; exit 1; }
    cat; echo "WINEDEBUG=$WINEDEBUG" >&2 ;;
  never-starts)
    [ "$WINEDEBUG" = err+all ] && echo "err:module:import_dll Library x.dll not found" >&2
    exit 53 ;;
  fails-after-output) echo "[  FAILED  ] Suite.Case"; exit 1 ;;
  fails-after-error-output) echo "assertion failed" >&2; exit 1 ;;
  quiet-success) exit 0 ;;
esac
EOF
chmod +x "$work/wineserver" "$work/wine"

failures=0
# Whether the file holds the text; an empty text: whether the file is empty.
holds() { if [ -z "$2" ]; then [ ! -s "$1" ]; else grep -qF -- "$2" "$1"; fi; }
# program | status | runs | standard output | standard error holds (empty: is empty)
check() {
  rm -f "$work/runs" "$work/failed"
  local status=0
  FAKE_DIR="$work" WINEPREFIX="$work/prefix" ZELVO_WINE="$work/wine" \
    ZELVO_WINESERVER="$work/wineserver" "$wine_run" "$1" <<<"input" \
    >"$work/out" 2>"$work/err" || status=$?
  local runs
  runs=$(wc -l <"$work/runs")
  if [ "$status" != "$2" ] || [ "$runs" != "$3" ] || [ "$(cat "$work/out")" != "$4" ] ||
      ! holds "$work/err" "$5"; then
    echo "FAILED: $1: status $status (expected $2), $runs runs (expected $3)," \
      "stdout '$(cat "$work/out")' (expected '$4'), stderr:"
    cat "$work/err"
    failures=$((failures + 1))
  fi
}

check fails-silently-once 0 2 "input" "WINEDEBUG=err+all"
check never-starts 53 2 "" "err:module:import_dll Library x.dll not found"
check fails-after-output 1 1 "[  FAILED  ] Suite.Case" ""
check fails-after-error-output 1 1 "" "assertion failed"
check quiet-success 0 1 "" ""

echo "$((5 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
