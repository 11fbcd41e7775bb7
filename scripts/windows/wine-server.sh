#!/usr/bin/env bash
# One Wine server for a whole run of Windows programs (a build's test listings and
# the test suites), so that no program meets a server that is just ending: one that
# a program starts stays only 30 s after the last program.
#
#   scripts/windows/wine-server.sh start   ends the prefix's server, starts one that stays
#   scripts/windows/wine-server.sh stop    ends it and every program still running in it
#
# The services start with the server; Wine's desktop, when a program first opens a
# window, in the display DISPLAY named then.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"

# Ends the prefix's server, if one runs, and waits until it has gone.
end_server() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}

case "${1:-}" in
  start)
    wine_prefix_ready
    # A server of an earlier run may keep its desktop on a display that is gone.
    end_server
    wine_locked '"$2" -p && "$1" cmd.exe /c exit' "starting a Wine server that stays"
    ;;
  stop) end_server ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
