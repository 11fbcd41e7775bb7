#!/usr/bin/env bash
# Runs a Windows program under Wine (the Windows build's test emulator). No display
# is needed unless the program shows a window.
#
# A program that fails without writing anything at all, not even to standard error,
# never ran: Wine did not start it. It is run once more, with Wine's errors shown
# (WINEDEBUG=err+all). A program that wrote anything is never run again.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
export WINEDEBUG="${WINEDEBUG:--all}"

wine_prefix_ready
# The server scripts/windows/wine-server.sh keeps for a whole run, else one that
# stays for 30 s after its last program (starting it fails while one runs).
wine_locked 'if "$2" -p30; then "$1" cmd.exe /c exit; fi' "starting the Wine server"

work=$(mktemp -d)
program=""
trap 'rm -rf "$work"' EXIT
# Stopped from outside, it stops the program too.
trap 'if [ -n "$program" ]; then kill "$program" 2>/dev/null; fi; exit 143' INT TERM HUP
# The program's standard input, which a background command would not get.
exec 3<&0

# Runs the program with its output passed on as it comes, stdout to stdout and
# stderr to stderr, through files of the attempt named by $1 rather than pipes: the
# Wine programs it starts (its desktop) keep its standard error open after it ends.
run_program() {
  local out="$work/out$1" err="$work/err$1" status=0
  shift
  : >"$out"
  : >"$err"
  "$wine" "$@" <&3 3<&- >"$out" 2>"$err" &
  program=$!
  tail -c +1 -s 0.01 --pid="$program" -f "$out" 3<&- &
  local out_copy=$!
  tail -c +1 -s 0.01 --pid="$program" -f "$err" >&2 3<&- &
  local err_copy=$!
  wait "$program" || status=$?
  wait "$out_copy" "$err_copy" || true
  program=""
  return "$status"
}

status=0
run_program 1 "$@" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$work/out1" ] && [ ! -s "$work/err1" ]; then
  echo "wine-run.sh: $1 ended with status $status before writing anything: Wine did not" \
    "start it. Once more, with Wine's errors (WINEDEBUG=err+all):" >&2
  status=0
  WINEDEBUG=err+all run_program 2 "$@" || status=$?
fi
exit "$status"
