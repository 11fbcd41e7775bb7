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

seen=$(mktemp)
trap 'rm -f "$seen"' EXIT

# Runs the program with its output passed on as it comes, stdout to stdout and
# stderr to stderr; a copy of both goes to $seen.
run_program() {
  : >"$seen"
  { "$wine" "$@" 2>&1 1>&3 3>&- | tee -a "$seen" >&2 3>&-; } 3>&1 | tee -a "$seen"
}

status=0
run_program "$@" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$seen" ]; then
  echo "wine-run.sh: $1 ended with status $status before writing anything: Wine did not" \
    "start it. Once more, with Wine's errors (WINEDEBUG=err+all):" >&2
  status=0
  WINEDEBUG=err+all run_program "$@" || status=$?
fi
exit "$status"
